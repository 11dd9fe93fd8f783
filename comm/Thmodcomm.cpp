#include "comm/Thmodcomm.h"

#include "core/GuiThreadCall.h"
#include "core/UserPrompts.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

const char* const AccessFailedText = "ModBus access mutex failed to own. Transmission Terminated.";
const char* const UnknownMessageText = "Unknown message in thread queue. Connection Terminated.";
const char* const CloseErrorText = "ModBus Close Error!";
const char* const ParamConvertText = "Param convert error!";
const char* const SaveFailedText = "Save config to eeprom failed!";

const RegisterGroup* FindGroup(std::int32_t group)
{
    if (group < 0 || group >= RegisterMap::GroupCount)
        return nullptr;
    return &RegisterMap::Groups[group];
}

void Tell(const char* text)
{
    ShowUserMessage(QString::fromLatin1(text));
}

}  // namespace

TThModComm::TThModComm(IConnectionOwner* owner, std::int32_t baudRate)
    : owner(owner), BaudRate(baudRate), queue(QueueCapacity)
{
    // Set before start(), so the native thread carries the name as well.
    setObjectName(QStringLiteral("Modbus communication"));
}

TThModComm::~TThModComm()
{
    // Whoever drops the last reference while the thread still runs no longer
    // wants to hear about the connection.
    owner.store(nullptr);
    if (isRunning()) {
        RequestScanStop();
        MarkTerminated();  // ends the thread even when a full queue refuses the stop
        PostStop();
        WaitForEnd();
    }
    // Nobody can hold the link any more: a link the thread could not close
    // (it was held past the wait) is closed here at the latest.
    linkGate.Acquire();
    link.Close();
    linkGate.Release();
}

void TThModComm::run()
{
    if (adopted)
        TakeLink(std::move(adopted), adoptedPort);
    else
        ScanPorts();
    while (!Terminated.load() && Connected.load()) {
        if (std::shared_ptr<TFastSampleStream> stream = ActiveSampling()) {
            ServeWhileSampling(*stream);
            continue;
        }
        QueueMessage message;
        if (queue.TryGet(message, IdleLookMs))
            ServeMessage(message);
    }
    EndSampling(SamplingEnd::LinkEnded);
    CloseLink();
    HandOff(&TThModComm::NotifyConnectionState);
}

void TThModComm::ServeMessage(const QueueMessage& message)
{
    currentMessage = message;
    switch (message.Kind) {
    case MsgStop:
        MarkTerminated();
        break;
    case MsgReadGroup:
        ServeGroupRead();
        break;
    default:
        Tell(UnknownMessageText);
        MarkTerminated();
        break;
    }
}

bool TThModComm::StartSampling(const std::shared_ptr<TFastSampleStream>& stream)
{
    std::lock_guard lock(samplingMutex);
    if (sampling)
        sampling->End(SamplingEnd::Stopped);
    sampling.reset();
    if (!isRunning() || !Connected.load() || Terminated.load()) {
        stream->End(SamplingEnd::LinkEnded);
        return false;
    }
    sampling = stream;
    return true;
}

void TThModComm::StopSampling()
{
    EndSampling(SamplingEnd::Stopped);
}

void TThModComm::EndSampling(SamplingEnd why)
{
    std::lock_guard lock(samplingMutex);
    if (sampling)
        sampling->End(why);
    sampling.reset();
}

std::shared_ptr<TFastSampleStream> TThModComm::ActiveSampling()
{
    std::lock_guard lock(samplingMutex);
    return sampling;
}

void TThModComm::ServeWhileSampling(TFastSampleStream& stream)
{
    if (linkGate.BackToBackBatchOpen()) {
        // An upload has the link: the samples wait, and the Monitor read
        // takes the turns the upload gives it, as without a sampling.
        QueueMessage message;
        if (queue.TryGet(message, IdleLookMs))
            ServeMessage(message);
        return;
    }
    const auto now = TQueuedReadCadence::Clock::now();
    const int waiting = queue.Count();
    if (waiting == 0 || (!queuedReads.Due(now) && !StopRequested.load())) {
        ReadSampleRuns(stream);
        return;
    }
    // The messages waiting now, not those their completions post (the
    // Monitor poll's next read waits for the next turn).
    queuedReads.Served(now);
    for (int left = waiting; left > 0 && !Terminated.load(); --left) {
        QueueMessage message;
        if (queue.TryGet(message, 0))
            ServeMessage(message);
    }
}

void TThModComm::ReadSampleRuns(TFastSampleStream& stream)
{
    const std::vector<SampleRun>& runs = stream.Runs();
    for (std::size_t i = 0; i < runs.size() && !Terminated.load(); ++i) {
        FastSample sample;
        sample.Run = static_cast<std::uint8_t>(i);
        {
            // One request at a time: a write waiting goes before the next.
            LinkAccess access(*this, TLinkGate::Caller::QueuedRead);
            if (!access.Owned())
                return;
            sample.Answered = eMBMReadHoldingRegisters(link.get(), DriveSlaveAddress,
                                                       static_cast<std::uint16_t>(runs[i].Start - 1), runs[i].Count,
                                                       sample.Words.data()) == 0;
            sample.Arrived = FastSample::Clock::now();
        }
        stream.Append(sample);
    }
}

bool TThModComm::ScanPorts()
{
    // The probe stays private to the scan until the drive is found, so no
    // window can reach a port the scan is still trying.
    PortScanResult scan = ScanForDrive(scanFirst, scanLast, BaudRate, ScanStopRequested, &Port);
    unopenable = std::move(scan.unopenable);
    scanMetBusyPort.store(std::any_of(unopenable.begin(), unopenable.end(),
                                      [](const UnopenablePort& p) { return p.problem == PortProblem::InUse; }));
    const bool found = static_cast<bool>(scan.link);
    TakeLink(std::move(scan.link), scan.port);
    return found;
}

void TThModComm::TakeLink(OwnedLink found, std::uint8_t port)
{
    if (found) {
        RawRegisters[0] = DriveSignatureWord;
        Port.store(port);
        linkGate.Acquire();
        link = std::move(found);
        Connected.store(true);
        linkGate.Release();
    }
    HandOff(&TThModComm::NotifyConnectionState);
}

void TThModComm::AdoptLink(OwnedLink found, std::uint8_t port)
{
    adopted = std::move(found);
    adoptedPort = port;
}

void TThModComm::ServeGroupRead()
{
    const std::optional<WordRange> whole = GroupWords(currentMessage.Group);
    if (!whole)
        return;
    std::vector<WordRange> parts{*whole};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!ReadQueuedPart(parts, i))
            return;
    }
    HandOff(&TThModComm::GroupDecoded);
}

bool TThModComm::ReadQueuedPart(std::vector<WordRange>& parts, std::size_t i)
{
    bool read = false;
    {
        LinkAccess access(*this, TLinkGate::Caller::QueuedRead);
        if (!access.Owned())
            return false;
        // While a user drags a slider, the read goes in two parts with the
        // link free in between: a change the user makes meanwhile waits for
        // half a read on the wire at most, not for a whole one. Decided once
        // the link is held, so a drag that began while the read waited counts.
        if (i == 0 && linkGate.UserPacedBatchOpen())
            parts = SplitForWaitingWrites(parts[0]);
        CopyStatistics();
        for (int attempt = 0; attempt < QueuedReadAttempts && !read && !StopRequested.load(); ++attempt) {
            read = ReadWords(parts[i]);
            if (!read)
                QThread::msleep(RetryPauseMs);
        }
    }
    // A silent drive must not hold up a disconnect or the program's end;
    // otherwise a drive that stopped answering means the link is lost.
    if (!read && !StopRequested.load())
        MarkTerminated();
    return read;
}

std::optional<TThModComm::WordRange> TThModComm::GroupWords(std::int32_t group) const
{
    const RegisterGroup* g = FindGroup(group);
    if (g == nullptr || g->Start == 0)
        return std::nullopt;
    // One word more than the group holds; it lands in RawRegisters[Start + Count].
    const int count = g->Count + 1;
    if (count > 0xFF || g->Start + count > RegisterSpace)
        return std::nullopt;
    return WordRange{static_cast<std::uint32_t>(g->Start), count};
}

std::vector<TThModComm::WordRange> TThModComm::SplitForWaitingWrites(const WordRange& range) const
{
    int first = range.count / 2;
    // Both words of a 32-bit value come from one answer, or the value may tear.
    while (first < range.count && RegisterImage[range.start + static_cast<std::uint32_t>(first)].Access == AccessHighWord)
        ++first;
    if (first <= 0 || first >= range.count)
        return {range};
    return {{range.start, first}, {range.start + static_cast<std::uint32_t>(first), range.count - first}};
}

bool TThModComm::ReadWords(const WordRange& range)
{
    return eMBMReadHoldingRegisters(link.get(), DriveSlaveAddress, static_cast<std::uint16_t>(range.start - 1),
                                    static_cast<std::uint8_t>(range.count), &RawRegisters[range.start]) == 0;
}

bool TThModComm::ReadGroupWords(std::int32_t group)
{
    const std::optional<WordRange> words = GroupWords(group);
    return words && ReadWords(*words);
}

void TThModComm::CloseLink()
{
    // A call in progress on another thread must not lose the link under it;
    // if it keeps the link past the wait, it closes the link as it lets go.
    CloseWanted.store(true);
    if (linkGate.Acquire(TLinkGate::Caller::Transfer, std::chrono::milliseconds(AccessWaitMs))) {
        CloseLinkHeld();
        linkGate.Release();
    } else {
        Tell(AccessFailedText);
    }
    Connected.store(false);
}

void TThModComm::CloseLinkHeld()
{
    if (link.Close() != 0)
        Tell(CloseErrorText);
}

void TThModComm::GroupDecoded()
{
    const RegisterGroup* g = FindGroup(currentMessage.Group);
    if (g == nullptr)
        return;
    for (std::uint32_t reg = g->Start; reg < static_cast<std::uint32_t>(g->Start) + g->Count; ++reg) {
        if (!DecodeRegister(reg))
            Tell(ParamConvertText);
    }
    NoteConfigValues(currentMessage.Group);
    if (currentMessage.Callback.Runnable()) {
        try {
            currentMessage.Callback(*this);
        } catch (...) {
            // A failing window must not stop the polling of the others.
        }
    }
}

void TThModComm::NoteConfigValues(std::int32_t group)
{
    const RegisterGroup* g = FindGroup(group);
    if (g == nullptr || !RegisterMap::IsConfigRegister(g->Start))
        return;
    for (std::uint32_t reg = g->Start; reg < static_cast<std::uint32_t>(g->Start) + g->Count; ++reg) {
        const RegisterEntry& e = RegisterImage[reg];
        if (e.Access != AccessReadWrite)
            continue;
        std::uint32_t value = RawRegisters[reg];
        if (e.Is32Bit == 1)
            value |= static_cast<std::uint32_t>(RawRegisters[(reg + 1) & 0xFFFF]) << 16;
        ramOnly->Seen(static_cast<std::uint16_t>(reg), value);
    }
}

void TThModComm::NotifyConnectionState()
{
    if (IConnectionOwner* o = owner.load())
        o->OnConnectionChanged(Connected.load());
}

void TThModComm::HandOff(void (TThModComm::*step)())
{
    RunOnGuiThread([this, step] {
        // The step may drop the last reference to this object (the owner lets
        // go of a lost connection). Destroying it here would wait for this
        // thread, which waits for the step: the release is deferred instead.
        std::shared_ptr<TThModComm> keep;
        if (QCoreApplication::instance() != nullptr)
            keep = weak_from_this().lock();
        (this->*step)();
        // Only a reference that is now the last one must outlive the hand-off;
        // on every ordinary poll the owner still holds the object.
        if (keep && keep.use_count() == 1)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [keep = std::move(keep)] {}, Qt::QueuedConnection);
    });
}

TThModComm::LinkAccess::LinkAccess(TThModComm& comm, TLinkGate::Caller caller)
    : comm(comm), owned(comm.linkGate.Acquire(caller, std::chrono::milliseconds(AccessWaitMs)))
{
    if (owned)
        return;
    Tell(AccessFailedText);
    comm.MarkTerminated();
}

void TThModComm::LinkAccess::Release()
{
    if (!owned)
        return;
    if (comm.CloseWanted.load())
        comm.CloseLinkHeld();
    owned = false;
    comm.linkGate.Release();
}

GroupReadResult TThModComm::ReadGroupWithResult(std::int32_t group)
{
    LinkAccess access(*this);
    if (!access.Owned())
        return GroupReadResult::Refused;
    bool read = false;
    for (int attempt = 0; attempt < SyncAttempts && !read && (attempt == 0 || !StopRequested.load()); ++attempt)
        read = ReadGroupWords(group);
    if (!read)
        return GroupReadResult::NotAnswered;
    const RegisterGroup* g = FindGroup(group);
    for (std::uint32_t reg = g->Start; reg < static_cast<std::uint32_t>(g->Start) + g->Count; ++reg) {
        if (!DecodeRegister(reg)) {
            // The box may stay open for long; the link is not held meanwhile.
            access.Release();
            ShowUserMessage(QString::asprintf("Failed read parameter: %d", static_cast<int>(reg)));
            return GroupReadResult::Refused;
        }
    }
    NoteConfigValues(group);
    return GroupReadResult::Read;
}

QString FailedWriteText(std::uint16_t reg)
{
    return QString::asprintf("Failed write parameter: %d", static_cast<int>(reg));
}

bool TThModComm::WriteRegister(std::uint16_t reg, const std::function<void(RegisterEntry&)>& fill)
{
    // WriteBuffer holds what this program wrote to the drive: a value the
    // drive did not take goes back out, so nothing builds on it later.
    RegisterEntry before;
    RegisterEntry filled;
    std::optional<std::uint32_t> raw;
    {
        QMutexLocker lock(&writeBufferMutex);
        before = WriteBuffer[reg];
        if (fill)
            fill(WriteBuffer[reg]);
        filled = WriteBuffer[reg];
        raw = EncodedValue(reg);
    }
    // What cannot be written is refused at once, not after a wait for the
    // link behind a queued read.
    if (!raw)
        ShowUserMessage(FailedWriteText(reg));
    const bool written = raw && SendEncoded(reg, *raw);
    if (!written)
        TakeBackUnwritten(reg, before, filled);
    return written;
}

void TThModComm::TakeBackUnwritten(std::uint16_t reg, const RegisterEntry& before, const RegisterEntry& filled)
{
    QMutexLocker lock(&writeBufferMutex);
    RegisterEntry& entry = WriteBuffer[reg];
    // Another thread may have filled the entry since; its value stays.
    if (entry.UValue != filled.UValue || entry.IValue != filled.IValue ||
        std::memcmp(&entry.RValue, &filled.RValue, sizeof entry.RValue) != 0)
        return;
    entry.UValue = before.UValue;
    entry.IValue = before.IValue;
    entry.RValue = before.RValue;
}

bool TThModComm::SendEncoded(std::uint16_t reg, std::uint32_t raw)
{
    const std::int32_t is32Bit = WriteBuffer[reg].Is32Bit;
    if (is32Bit != 0 && is32Bit != 1)
        return false;
    LinkAccess access(*this);
    if (!access.Owned())
        return false;
    // The words are prepared under the lock: the upload worker and the GUI
    // thread may both be writing.
    StoreEncoded(reg, raw);
    const std::uint16_t address = static_cast<std::uint16_t>(reg - 1);
    const std::uint16_t words[2] = {RawWriteRegisters[reg], RawWriteRegisters[(reg + 1) & 0xFFFF]};
    bool written = false;
    bool refused = false;
    for (int attempt = 0; attempt < SyncAttempts && !written && (attempt == 0 || !StopRequested.load()); ++attempt) {
        const int result = is32Bit == 0 ? eMBMWriteSingleRegister(link.get(), DriveSlaveAddress, address, words[0])
                                        : eMBMWriteMultipleRegisters(link.get(), DriveSlaveAddress, address, 2, words);
        written = result == 0;
        refused = refused || result == MBM_DRIVE_REFUSED;
    }
    // An answer lost on its way back leaves a write unconfirmed that the
    // drive may have carried out: a configuration register is read back, and
    // holding the words sent, the write is done. Said otherwise, an upload
    // report would name as failed a value that did reach the drive. A drive
    // that refused the write said so; that stays a failure.
    if (!written && !refused && !StopRequested.load() && RegisterMap::IsConfigRegister(reg))
        written = HoldsWords(address, is32Bit == 1 ? 2 : 1, words);
    // Noted under the lock, so no write of another thread slips between
    // the EEPROM command and the clearing it causes.
    if (written && reg == RegSaveConfigToEeprom && raw == EepromSaveCommand)
        ramOnly->Saved();
    else if (written)
        ramOnly->Written(reg, is32Bit == 1 ? words[0] | static_cast<std::uint32_t>(words[1]) << 16 : words[0]);
    return written;
}

bool TThModComm::HoldsWords(std::uint16_t address, int count, const std::uint16_t* words)
{
    std::uint16_t held[2] = {};
    for (int attempt = 0; attempt < ReadBackAttempts; ++attempt) {
        if (eMBMReadHoldingRegisters(link.get(), DriveSlaveAddress, address, static_cast<std::uint8_t>(count), held) == 0)
            return std::equal(held, held + count, words);
    }
    return false;
}

bool TThModComm::SaveToEeprom()
{
    if (!Connected.load())
        return false;
    if (!WriteRegister(RegSaveConfigToEeprom, [](RegisterEntry& e) { e.UValue = EepromSaveCommand; })) {
        Tell(SaveFailedText);
        return false;
    }
    return true;
}

void TThModComm::ResetStatistics()
{
    LinkAccess access(*this);
    if (!access.Owned())
        return;
    eMBMResetStatistics(link.get());
    CopyStatistics();
}

void TThModComm::CopyStatistics()
{
    LinkStatistics fresh;
    eMBMGetStatistics(link.get(), &fresh);
    QMutexLocker lock(&statisticsMutex);
    statistics = fresh;
}

LinkStatistics TThModComm::Statistics() const
{
    QMutexLocker lock(&statisticsMutex);
    return statistics;
}

bool TThModComm::PostGroupRead(std::int32_t group, GroupReadCallback callback)
{
    QueueMessage message;
    message.Kind = MsgReadGroup;
    message.Group = group;
    message.Callback = callback;
    return queue.Put(message);
}

bool TThModComm::PostStop()
{
    QueueMessage message;
    message.Kind = MsgStop;
    return queue.Put(message);
}

void TThModComm::RequestScanStop()
{
    ScanStopRequested.store(true);
}

void TThModComm::RequestStop()
{
    StopRequested.store(true);
    RequestScanStop();
    linkGate.EndGivingWay();  // a read held off by a batch must not delay the end
    if (!PostStop())
        MarkTerminated();
}

void TThModComm::WaitForEnd()
{
    // The owner may drop its last reference in the final notification, which
    // runs inside this wait: the object must outlive the wait.
    const std::shared_ptr<TThModComm> self = weak_from_this().lock();
    WaitServingHandOffs(*this);
}
