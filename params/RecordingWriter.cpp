#include "params/RecordingWriter.h"

#include "params/LiveRecording.h"

#include <QFileInfo>

TRecordingWriter::TRecordingWriter(const QString& path, std::vector<std::uint32_t> registers)
    : path(path), registers(std::move(registers)), file(path)
{
}

TRecordingWriter::~TRecordingWriter()
{
    Close();
}

bool TRecordingWriter::Open(QString& errorText)
{
    // Unbuffered: every write hands whole lines to the system at once, and a
    // full disk shows at that write, not later.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        errorText = file.errorString();
        return false;
    }
    thread = std::thread([this] { Run(); });
    return true;
}

void TRecordingWriter::HandOverLine(const QByteArray& line)
{
    std::lock_guard lock(mutex);
    waiting.push_back({0, {}, line});
}

void TRecordingWriter::HandOverRow(std::int64_t timeMs, std::vector<RegisterEntry> entries)
{
    // No wake-up: the thread comes round by itself, and a poll's hand-off
    // stays a copy and a lock.
    std::lock_guard lock(mutex);
    waiting.push_back({timeMs, std::move(entries), {}});
}

std::optional<QString> TRecordingWriter::Failure() const
{
    if (!failed.load())
        return std::nullopt;
    std::lock_guard lock(mutex);
    return failure;
}

void TRecordingWriter::Close()
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard lock(mutex);
        closing = true;
    }
    wake.notify_all();
    thread.join();
    file.close();
}

void TRecordingWriter::Run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait_for(lock, WriteInterval, [this] { return closing; });
        std::vector<Item> items;
        items.swap(waiting);
        const bool last = closing;
        lock.unlock();
        if (!items.empty() && !failed.load())
            Write(items);
        lock.lock();
        if (last)
            return;  // nothing is handed over once Close() has begun
    }
}

void TRecordingWriter::Write(const std::vector<Item>& items)
{
    // A file removed under a recording takes the data nowhere.
    if (!QFileInfo::exists(path)) {
        Fail(QStringLiteral("The file was removed"));
        return;
    }
    QByteArray bytes;
    std::int64_t rows = 0;
    for (const Item& item : items) {
        if (!item.line.isEmpty()) {
            bytes += item.line;
        } else {
            AppendRecordingRow(bytes, item.timeMs, registers, item.entries);
            ++rows;
        }
    }
    const qint64 count = file.write(bytes);
    if (count != bytes.size()) {
        Fail(file.errorString());
        return;
    }
    written += count;
    rowsWritten += rows;
}

void TRecordingWriter::Fail(const QString& reason)
{
    std::lock_guard lock(mutex);
    failure = reason;
    failed.store(true);
}
