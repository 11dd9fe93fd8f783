// The main window's status bar panel for the drive's alarms: "2 alarms,
// 1 warning" on red while an alarm is active, on yellow for warnings only,
// empty otherwise. A click, or Enter when it has the focus, asks for the
// alarms window.
#pragma once

#include <QLabel>
#include <cstdint>

class TAlarmStatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TAlarmStatusPanel(QWidget* parent = nullptr);

    // The flags of the latest Monitor poll.
    void ShowFlags(std::uint32_t alarmFlags, std::uint32_t warningFlags);
    void Clear() { ShowFlags(0, 0); }

signals:
    void activated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Level { None, Warning, Alarm };
    Level shown = Level::None;
};
