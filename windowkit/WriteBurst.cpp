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
    if (!thread)
        return;
    if (!slices) {
        comm = thread;
        slices.emplace(*comm);
    }
    slices->BeforeTransfer();
    idle.start();
}

void TWriteBurst::End()
{
    idle.stop();
    slices.reset();
    comm.reset();
}
