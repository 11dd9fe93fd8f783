// The file side of a live values recording. The polling thread hands over a
// copy of each row's register entries; a thread of its own formats them and
// writes them, so a poll's hand-off costs a copy and no formatting or disk
// time. What is handed over reaches the file within WriteInterval. A write
// error stops the writer; the owner learns it from Failure().
#pragma once

#include "comm/RegisterImage.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TRecordingWriter {
public:
    static constexpr std::chrono::milliseconds WriteInterval{100};

    // `registers`: the columns of every row, in order.
    TRecordingWriter(const QString& path, std::vector<std::uint32_t> registers);
    ~TRecordingWriter();  // Close()
    TRecordingWriter(const TRecordingWriter&) = delete;
    TRecordingWriter& operator=(const TRecordingWriter&) = delete;

    // Creates (or replaces) the file and starts writing. False with the
    // file's error text.
    bool Open(QString& errorText);

    // Lines written as they are (metadata, header, "# link lost ...").
    void HandOverLine(const QByteArray& line);
    // One data row: the entries of the columns at `timeMs`.
    void HandOverRow(std::int64_t timeMs, std::vector<RegisterEntry> entries);

    // Why the writer stopped (the file removed, a full disk); none while it writes.
    std::optional<QString> Failure() const;
    std::int64_t BytesWritten() const { return written.load(); }
    std::int64_t RowsWritten() const { return rowsWritten.load(); }  // data rows on disk

    // Writes what was handed over, then ends the thread and closes the file.
    void Close();

private:
    struct Item {
        std::int64_t timeMs = 0;
        std::vector<RegisterEntry> entries;
        QByteArray line;  // when not empty, the item is this line
    };

    void Run();
    void Write(const std::vector<Item>& items);
    void Fail(const QString& reason);

    const QString path;
    const std::vector<std::uint32_t> registers;
    QFile file;  // used by the thread alone while it runs
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<Item> waiting;  // guarded by mutex
    bool closing = false;       // guarded by mutex
    std::optional<QString> failure;  // guarded by mutex
    std::atomic<bool> failed{false};
    std::atomic<std::int64_t> written{0};
    std::atomic<std::int64_t> rowsWritten{0};
};
