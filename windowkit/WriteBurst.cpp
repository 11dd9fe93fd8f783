#include "windowkit/WriteBurst.h"

TWriteBurst::TWriteBurst(QObject* parent) : QObject(parent)
{
    idle.setSingleShot(true);
    idle.setInterval(IdleMs);
    connect(&idle, &QTimer::timeout, this, &TWriteBurst::End);
}

TWriteBurst::~TWriteBurst()
{
    End();
}

void TWriteBurst::Touch(const std::shared_ptr<TThModComm>& thread)
{
    if (thread != comm)
        End();
    if (thread && !batch) {
        comm = thread;
        batch.emplace(*comm);
    }
    idle.start();
}

void TWriteBurst::End()
{
    idle.stop();
    batch.reset();
    comm.reset();
}
