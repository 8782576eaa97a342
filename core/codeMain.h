// SPDX-License-Identifier: MIT
#pragma once

#include "core/FileList.h"
#include "core/ReadMethod.h"
#include "platform/OpenFileName.h"

#include <QString>

#include <cstdint>

// The program's shared state.
namespace codeMain {

// Editor types, as stored.
enum : std::int16_t { EditorDefault = 0, EditorUserDefined = 1, EditorAsk = 2 };
// The read methods' stored codes, as the engine knows them.
inline constexpr std::int16_t ReadAscii = std::int16_t(core::ReadMethod::Ascii);
inline constexpr std::int16_t ReadBinary = std::int16_t(core::ReadMethod::Binary);
inline constexpr std::int16_t ReadAsk = std::int16_t(core::ReadMethod::Ask);

// Where the settings are kept: application, section and keys.
inline const QString kSettingsApp = QStringLiteral("Trawlix");
inline const QString kSettingsSection = QStringLiteral("Options");
inline const QString kReadMethodKey = QStringLiteral("Read Method");
inline const QString kEditorTypeKey = QStringLiteral("Editor Type");
inline const QString kFileEditorKey = QStringLiteral("FileEditor");
// The keywords searched last: keys "1", "2", ... newest first, in a section of their own.
inline const QString kHistorySection = QStringLiteral("History");
// What a folder brings to the search list, in a section of its own: three lists of patterns as
// typed, and three switches, "1" on and "0" off.
inline const QString kFilterSection = QStringLiteral("Folder Filter");
inline const QString kFilterIncludeKey = QStringLiteral("Include");
inline const QString kFilterExcludeKey = QStringLiteral("Exclude");
inline const QString kFilterNeverEnterKey = QStringLiteral("Never Enter");
inline const QString kFilterSkipHiddenKey = QStringLiteral("Skip Hidden");
inline const QString kFilterSkipBinaryKey = QStringLiteral("Skip Binary");
inline const QString kFilterIgnoreFilesKey = QStringLiteral("Ignore Files");

inline FileList gFiles; // the search list
inline QString gEditorPath; // the editor program, as typed or browsed
inline std::int16_t gEditorType = 0; // how a result is opened
inline std::int16_t gReadMethod = ReadAscii; // what becomes of a binary file
inline bool gSearching = false; // a run is under way
inline bool gSkip = false; // the file being read in pieces is to be skipped
inline int gFilesSearched = 0; // files searched by the current run
inline host::OpenFileName gOfn; // the record of the editor browse dialog

// Puts every global back to its value at program start.
void resetState();

// A stored code: a decimal whole number in the 16-bit signed range, else the default.
std::int16_t codeFromSetting(const QString &text, std::int16_t defaultCode);

// The byte total of the listed files, each measured now.
std::int64_t TotalBytes();

} // namespace codeMain
