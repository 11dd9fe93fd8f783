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
    idle.start();
    if (batch && opened.elapsed() >= MaxOpenMs) {
        // This write goes without the batch; a Monitor read gets in after it,
        // and the next write opens a new batch.
        batch.reset();
        return;
    }
    if (thread && !batch) {
        comm = thread;
        batch.emplace(*comm);
        opened.start();
    }
}

void TWriteBurst::End()
{
    idle.stop();
    batch.reset();
    comm.reset();
}
