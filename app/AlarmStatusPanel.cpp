/*
 * Shows the alarm summary in a sunken status bar label and colours it by severity: red with white
 * text when any alarm flag is set, yellow with black text for warnings only, and no filled
 * background when neither is set. ShowFlags remembers the level last shown, so colours, focus
 * policy and tooltip change only when the level changes, and the text only when it differs. A left
 * release inside the label, or Return, Enter or Space while it has the focus, emits activated.
 */
#include "app/AlarmStatusPanel.h"

#include "core/AlarmList.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

const QColor AlarmColour(230, 40, 40);
const QColor WarningColour(255, 225, 60);

}  // namespace

TAlarmStatusPanel::TAlarmStatusPanel(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("AlarmPanel"));
    setAccessibleName(QStringLiteral("Alarms"));
    setMinimumWidth(140);
    setContentsMargins(6, 0, 6, 0);
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setCursor(Qt::PointingHandCursor);
    // It starts unreachable by keyboard because there is nothing to open until ShowFlags sets a
    // level.
    setFocusPolicy(Qt::NoFocus);
}

void TAlarmStatusPanel::ShowFlags(std::uint32_t alarmFlags, std::uint32_t warningFlags)
{
    const QString text = AlarmList::Summary(alarmFlags, warningFlags);
    // Any alarm flag outranks warnings: flags 0x1 and 0x4 give Alarm, 0 and 0x4 give Warning, and
    // 0 and 0 give None.
    const Level level = alarmFlags != 0 ? Level::Alarm : warningFlags != 0 ? Level::Warning : Level::None;
    // Polls that repeat the same state return here without touching the widget.
    if (text == this->text() && level == shown)
        return;
    setText(text);
    // A new count at the same level, for example going from one alarm to two alarms, changes only
    // the text and keeps the colours.
    if (level == shown)
        return;
    shown = level;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, level == Level::Alarm ? AlarmColour : WarningColour);
    colours.setColor(QPalette::WindowText, level == Level::Alarm ? QColor(Qt::white) : QColor(Qt::black));
    setPalette(colours);
    // With no level the palette is still set, but the background is not filled, so the colours do
    // not show.
    setAutoFillBackground(level != Level::None);
    // Reachable by Tab only while it has something to open.
    setFocusPolicy(level != Level::None ? Qt::StrongFocus : Qt::NoFocus);
    setToolTip(level != Level::None ? QStringLiteral("Open the alarms window") : QString());
}

void TAlarmStatusPanel::mousePressEvent(QMouseEvent* event)
{
    // Taken, so the release comes here too.
    event->accept();
}

void TAlarmStatusPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // A left release outside the panel emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated();
    // The event is accepted whether or not the signal fired, so the release does not travel on to
    // the parent.
    event->accept();
}

void TAlarmStatusPanel::keyPressEvent(QKeyEvent* event)
{
    // These keys arrive only while ShowFlags has set a strong focus policy, meaning while an alarm
    // or a warning is shown.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit activated();
        return;
    }
    // Other keys keep QLabel's handling.
    QLabel::keyPressEvent(event);
}
