/*
 * Runs one write burst: Touch opens user-paced slices on the given connection and restarts the
 * idle timer, while the timer, a change of connection or destruction ends the run.
 */
#include "windowkit/WriteBurst.h"

#include <QAbstractEventDispatcher>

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
    // A different connection, or none, closes the old run first.
    if (thread != comm)
        End();
    if (!thread)
        return;
    if (!slices) {
        comm = thread;
        slices.emplace(*comm, TLinkGate::Pace::User);
        if (QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance(QObject::thread()))
            pauses = connect(events, &QAbstractEventDispatcher::aboutToBlock, this, &TWriteBurst::UserPauses);
    }
    slices->BeforeTransfer();
    idle.start();
}

void TWriteBurst::End()
{
    idle.stop();
    disconnect(pauses);
    // Slices go before comm, so they never outlive the object they were built on.
    slices.reset();
    comm.reset();
}

void TWriteBurst::UserPauses()
{
    if (slices)
        slices->UserPauses();
}
