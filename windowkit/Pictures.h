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
}  // namespace Pictures
