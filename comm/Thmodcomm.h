// The communication thread: finds the drive on a serial port, serves queued
// group reads into the register image, and offers synchronous reads, writes,
// the EEPROM command and the link counters, all serialised by one mutex.
#pragma once

#include "comm/FastSampling.h"
#include "comm/LinkGate.h"
#include "comm/LinkStatistics.h"
#include "comm/ModbusMaster.h"
#include "comm/MsgQueue.h"
#include "comm/PortScan.h"
#include "comm/RamOnlyChanges.h"
#include "comm/RegisterImage.h"

#include <QMutex>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TThModComm;

// How a synchronous group read ended.
enum class GroupReadResult {
    Read,         // the group is in the register image
    NotAnswered,  // no attempt got an answer; nothing was shown
    Refused,      // ended with a message of its own: the link was not free, or a register did not decode
};

// The message for a register the tool could not write: what WriteRegister
// shows for a value it cannot encode, and what a window that tells a failed
// write of its own shows.
QString FailedWriteText(std::uint16_t reg);

// Whoever owns the connection; told on the GUI thread when the link comes up
// (true, after the scan) and when it goes down (false, after the link closed).
class IConnectionOwner {
public:
    virtual ~IConnectionOwner() = default;
    virtual void OnConnectionChanged(bool connected) = 0;
};

// Held in std::shared_ptr: windows keep reading an ended thread's image, and
// a hand-off to the GUI thread keeps the object alive until it has returned.
class TThModComm : public QThread, public TRegisterImage, public std::enable_shared_from_this<TThModComm> {
public:
    static constexpr std::int32_t DefaultBaudRate = 115200;
    static constexpr int FirstPort = 1;
    static constexpr int LastPort = 40;
    static constexpr std::uint16_t QueueCapacity = 100;
    static constexpr int AccessWaitMs = 4000;
    static constexpr int QueuedReadAttempts = 11;
    static constexpr int SyncAttempts = 6;
    static constexpr int ReadBackAttempts = 2;  // of a write whose answers were all lost
    static constexpr int RetryPauseMs = 50;
    static constexpr int IdleLookMs = 50;  // a sampling started while the queue is empty waits this at most

    TThModComm(IConnectionOwner* owner, std::int32_t baudRate);
    // A thread still running is stopped and waited for first; its owner is
    // not told about that end any more.
    ~TThModComm() override;

    // Before start(): the thread takes this link to a drive that has just
    // answered on `port` instead of scanning, and goes on as after a scan
    // that found it there.
    void AdoptLink(OwnedLink found, std::uint8_t port);

    // After a scan that found no drive: the ports that exist but could not
    // be opened. Read it in the owner's notification.
    const std::vector<UnopenablePort>& UnopenablePorts() const { return unopenable; }

    // Synchronous operations, callable from the GUI thread or a worker thread.
    bool ReadGroup(std::int32_t group) { return ReadGroupWithResult(group) == GroupReadResult::Read; }
    GroupReadResult ReadGroupWithResult(std::int32_t group);
    // The value first stored in WriteBuffer[reg]. A value that cannot be
    // written (register not read-write, value out of its range) is refused
    // with "Failed write parameter: %d" before the link is waited for.
    bool WriteRegister(std::uint16_t reg) { return WriteRegister(reg, nullptr); }
    // The same, with the value put into WriteBuffer[reg] by `fill` first.
    // Filled and encoded under a lock of its own: the upload worker and the
    // GUI thread may write at the same time, even the same register, and
    // each sends the value it put there.
    bool WriteRegister(std::uint16_t reg, const std::function<void(RegisterEntry&)>& fill);
    bool SaveToEeprom();
    void ResetStatistics();

    // Keeps queued reads off the link while it exists, so a sequence of
    // synchronous transfers with gaps between them (an upload worker's
    // hand-offs) runs back to back instead of each waiting behind a Monitor
    // read that started in the gap before it. A sequence on the GUI thread
    // that serves no events needs none: every Monitor read waits for the GUI
    // thread to take its data. A user-paced sequence (a slider drag) keeps
    // them off only until the user pauses (UserPauses): the pause is filled
    // with Monitor reads, and a transfer then waits for the one read on the
    // wire at most. A queued read still gets through after giving way for
    // TLinkGate::MaxGiveWay. Any thread may hold one; `comm` must outlive it.
    class TransferBatch {
    public:
        explicit TransferBatch(TThModComm& comm, TLinkGate::Pace pace = TLinkGate::Pace::BackToBack)
            : comm(comm), pace(pace)
        {
            comm.linkGate.BeginBatch(pace);
        }
        ~TransferBatch() { comm.linkGate.EndBatch(pace); }
        // The queued read waiting when the batch's next transfer ends goes
        // before the transfer after it.
        void LetWaitingReadInAfterNextTransfer() { comm.linkGate.GiveWaitingReadTheTurnAfterRelease(); }
        void UserPauses() { comm.linkGate.UserPauses(); }
        TransferBatch(const TransferBatch&) = delete;
        TransferBatch& operator=(const TransferBatch&) = delete;

    private:
        TThModComm& comm;
        const TLinkGate::Pace pace;
    };

    // Configuration values the drive holds only in RAM. Group reads and
    // successful writes feed the marker, a successful SaveToEeprom clears it.
    // The owner hands the same marker to every connection of a run, before
    // start(); without one the thread keeps its own.
    void ShareRamOnlyChanges(std::shared_ptr<TRamOnlyChanges> marker) { ramOnly = std::move(marker); }
    const TRamOnlyChanges& RamOnlyMarker() const { return *ramOnly; }
    RamOnlySnapshot RamOnlyChanges() const { return ramOnly->Snapshot(); }

    // Samples the stream's runs back to back until stopped or until the
    // connection ends (the stream then ends as LinkEnded). The queued reads
    // go through once every TQueuedReadCadence::Period meanwhile, and
    // synchronous transfers still go first; while a back-to-back transfer
    // batch (an upload) is open, the samples wait. A sampling in progress ends as
    // Stopped. False, with the stream ended, when the thread is not serving.
    bool StartSampling(const std::shared_ptr<TFastSampleStream>& stream);
    void StopSampling();  // the stream ends as Stopped

    // Queued requests; false when the queue is full.
    bool PostGroupRead(std::int32_t group, GroupReadCallback callback);
    bool PostStop();

    // Ends a port scan in progress at the next port, so a disconnect or a
    // shutdown during "Connecting..." waits for one port at most.
    void RequestScanStop();
    // Ends the thread whatever the queue holds: a stop behind the queued
    // messages, or, when the queue is full, the terminate mark, which the
    // thread looks at between messages. Ends a scan at the next port too.
    void RequestStop();

    // Waits until the thread has ended. On the GUI thread it keeps serving the
    // thread's hand-offs (user input excluded), since the thread's final
    // notification is handed over while the owner waits.
    void WaitForEnd();

    // Limits the scan to the ports from `first` to `last`; called before start().
    void SetScanPorts(int first, int last)
    {
        scanFirst = first;
        scanLast = last;
    }
    // True when the latest scan found a port held by another program.
    bool ScanMetBusyPort() const { return scanMetBusyPort.load(); }

    bool IsConnected() const { return Connected.load(); }
    bool IsTerminated() const { return Terminated.load(); }
    std::uint8_t PortNumber() const { return Port.load(); }
    const MsgQueue& Queue() const { return queue; }

    // The link counters as last copied from the link (before every queued
    // group read and by ResetStatistics); callable from any thread.
    LinkStatistics Statistics() const;

protected:
    void run() override;

    const TLinkGate& LinkGate() const { return linkGate; }

    // Words read in one request: `count` from register `start`.
    struct WordRange {
        std::uint32_t start;
        int count;
    };
    // The words a read of `group` takes: the group and the word after it.
    std::optional<WordRange> GroupWords(std::int32_t group) const;
    // Two parts of about half the words each, no 32-bit value cut in two.
    std::vector<WordRange> SplitForWaitingWrites(const WordRange& range) const;

    // Holds the access mutex for one use of the link, waiting AccessWaitMs
    // for it; a wait that runs out tells the user and ends the connection.
    // Synchronous transfers go before the thread's queued reads. When the
    // thread ended while the link was held, the holder closes the link as it
    // lets go.
    class LinkAccess {
    public:
        explicit LinkAccess(TThModComm& comm, TLinkGate::Caller caller = TLinkGate::Caller::Transfer);
        ~LinkAccess() { Release(); }
        LinkAccess(const LinkAccess&) = delete;
        LinkAccess& operator=(const LinkAccess&) = delete;

        bool Owned() const { return owned; }
        void Release();

    private:
        TThModComm& comm;
        bool owned = false;
    };

private:
    bool ScanPorts();
    void TakeLink(OwnedLink found, std::uint8_t port);  // the drive is there: serve it
    void ServeMessage(const QueueMessage& message);
    std::shared_ptr<TFastSampleStream> ActiveSampling();
    void ServeWhileSampling(TFastSampleStream& stream);
    void ReadSampleRuns(TFastSampleStream& stream);  // each run once
    void EndSampling(SamplingEnd why);
    void ServeGroupRead();  // the current message's group, with retries
    // Part `i` of a queued read, with retries; on the first part, `parts`
    // (the whole group) is split when a slider is being dragged. False when
    // the read ends there: the link was not free, the connection is closing,
    // or the drive stopped answering (the link then counts as lost).
    bool ReadQueuedPart(std::vector<WordRange>& parts, std::size_t i);
    bool ReadWords(const WordRange& range);   // one library attempt; mutex held by the caller
    bool ReadGroupWords(std::int32_t group);  // the same for a group
    void CloseLink();
    // True when the drive answers that the `count` registers from `address`
    // hold `words`; access mutex held by the caller.
    bool HoldsWords(std::uint16_t address, int count, const std::uint16_t* words);
    // Sends the encoded value of `reg` and counts it as a RAM-only change.
    bool SendEncoded(std::uint16_t reg, std::uint32_t raw);
    // Puts back the WriteBuffer value held before a write that failed.
    void TakeBackUnwritten(std::uint16_t reg, const RegisterEntry& before, const RegisterEntry& filled);
    void CloseLinkHeld();  // access mutex held by the caller
    void GroupDecoded();
    void NoteConfigValues(std::int32_t group);  // the group's raw words, just read
    void NotifyConnectionState();
    void HandOff(void (TThModComm::*step)());  // runs the step on the GUI thread and waits
    void MarkTerminated()
    {
        Terminated.store(true);
        linkGate.EndGivingWay();
    }

    void CopyStatistics();  // access mutex held by the caller

    TLinkGate linkGate;              // "ModBus access mutex"
    QMutex writeBufferMutex;         // a WriteBuffer value from its filling to its encoding
    mutable QMutex statisticsMutex;  // guards the copy below, read by the GUI thread
    LinkStatistics statistics;
    std::shared_ptr<TRamOnlyChanges> ramOnly = std::make_shared<TRamOnlyChanges>();
    std::atomic<IConnectionOwner*> owner;
    OwnedLink link;
    std::atomic<std::uint8_t> Port{0};
    std::int32_t BaudRate;
    std::atomic<bool> Connected{false};
    std::atomic<bool> Terminated{false};
    std::atomic<bool> ScanStopRequested{false};
    int scanFirst = FirstPort;
    int scanLast = LastPort;
    std::atomic<bool> scanMetBusyPort{false};
    std::atomic<bool> StopRequested{false};  // retries end early: the connection is being closed
    std::atomic<bool> CloseWanted{false};    // the thread has ended: the link goes with the next release
    MsgQueue queue;
    QueueMessage currentMessage;
    OwnedLink adopted;  // a link handed over before the start
    std::uint8_t adoptedPort = 0;
    std::vector<UnopenablePort> unopenable;
    std::mutex samplingMutex;  // guards `sampling`, set by the GUI thread
    std::shared_ptr<TFastSampleStream> sampling;
    TQueuedReadCadence queuedReads;  // the thread's own
};
