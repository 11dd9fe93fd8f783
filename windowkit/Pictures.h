// Resource paths of the tool's pictures (drawn by resources/make-pictures).
#pragma once

namespace Pictures {
inline constexpr const char* Connect = ":/pictures/connect.png";
inline constexpr const char* LoadParams = ":/pictures/load.png";
inline constexpr const char* SaveParams = ":/pictures/save.png";
inline constexpr const char* EepromSave = ":/pictures/eeprom.png";
inline constexpr const char* Monitor = ":/pictures/monitor.png";
inline constexpr const char* FastScope = ":/pictures/fastscope.png";
inline constexpr const char* Jog = ":/pictures/jog.png";
inline constexpr const char* Alarms = ":/pictures/alarms.png";
inline constexpr const char* PidTuning = ":/pictures/pidtuning.png";
inline constexpr const char* MotorParams = ":/pictures/motorparams.png";
inline constexpr const char* IoAssign = ":/pictures/ioassign.png";
inline constexpr const char* Advanced = ":/pictures/advanced.png";
inline constexpr const char* RecordLiveValues = ":/pictures/record.png";
inline constexpr const char* Connected = ":/pictures/connected.png";
inline constexpr const char* ConnError = ":/pictures/connerror.png";
inline constexpr const char* Background = ":/pictures/background.png";
inline constexpr const char* ProductPicture = ":/pictures/product.png";
inline constexpr const char* AppIcon = ":/pictures/appicon.png";
// The monitor list's image list, by index.
inline constexpr const char* ListImages[] = {
    ":/pictures/list-parameter.png",  // 0: "Parameter" column header
    ":/pictures/list-value.png",      // 1: "Value" column header
    ":/pictures/list-access.png",     // 2: icon column header
    ":/pictures/list-readonly.png",   // 3: read-only register
    ":/pictures/list-readwrite.png",  // 4: read-write register
};
// The alarms window's image list, by index.
inline constexpr const char* AlarmImages[] = {
    ":/pictures/alarm-reset.png",    // 0: "Alarm Reset" button
    ":/pictures/alarm-warning.png",  // 1: warning row
    ":/pictures/alarm-alarm.png",    // 2: alarm row
    ":/pictures/alarm-history.png",  // 3: "History Clear" button
};
// The jog and IO window: its IO list's cells and buttons...
inline constexpr const char* IoManual = ":/pictures/io-manual.png";
inline constexpr const char* IoAutomatic = ":/pictures/io-auto.png";
inline constexpr const char* IoInputActive = ":/pictures/io-input-on.png";
inline constexpr const char* IoInactive = ":/pictures/io-off.png";
inline constexpr const char* IoOutputActive = ":/pictures/io-output-on.png";
// ...and its jog buttons (64 x 64); "Hot" while the mouse is on the button.
inline constexpr const char* JogCcw = ":/pictures/jog-ccw.png";
inline constexpr const char* JogCcwHot = ":/pictures/jog-ccw-hot.png";
inline constexpr const char* JogCw = ":/pictures/jog-cw.png";
inline constexpr const char* JogCwHot = ":/pictures/jog-cw-hot.png";
inline constexpr const char* ServoOn = ":/pictures/servo-on.png";
inline constexpr const char* ServoOff = ":/pictures/servo-off.png";
// The motor parameters window's decorations.
inline constexpr const char* MotorPicture = ":/pictures/motor.png";
inline constexpr const char* EncoderPicture = ":/pictures/encoder.png";
inline constexpr const char* WindingsPicture = ":/pictures/windings.png";
inline constexpr const char* GearingPicture = ":/pictures/gearing.png";
// The IO signal window's list images, by index.
inline constexpr const char* IoSignalImages[] = {
    ":/pictures/signal-input.png",     // 0: an input
    ":/pictures/signal-output.png",    // 1: an output
    ":/pictures/signal-inverted.png",  // 2: an inverted signal
};
}  // namespace Pictures
