#pragma once

#include <QString>

// Glyphs of the bundled Material Icons font used by the settings dialog and the MCP manager (the
// designs name these icons by meaning).
namespace SettingsIcons {

inline constexpr char16_t kSettings = 0xe8b8;       // settings (gear)
inline constexpr char16_t kExtension = 0xe87b;      // extension (puzzle piece)
inline constexpr char16_t kExtensionOff = 0xe4f5;   // extension_off (crossed-out puzzle piece)
inline constexpr char16_t kHelp = 0xe887;           // help
inline constexpr char16_t kHelpOutline = 0xe8fd;    // help_outline
inline constexpr char16_t kCleaning = 0xf0ff;       // cleaning_services
inline constexpr char16_t kEdit = 0xe3c9;           // edit
inline constexpr char16_t kCheck = 0xe5ca;          // check
inline constexpr char16_t kClose = 0xe5cd;          // close
inline constexpr char16_t kVisibility = 0xe8f4;     // visibility (open eye)
inline constexpr char16_t kVisibilityOff = 0xe8f5;  // visibility_off (crossed-out eye)

inline QString glyph(char16_t code) {
    return QString(QChar(code));
}

}  // namespace SettingsIcons
