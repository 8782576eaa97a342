// SPDX-License-Identifier: MIT
#pragma once

#include "common/Settings.h"
#include "core/check/ReadMethod.h"
#include "core/lists/FileList.h"
#include "core/match/MatchOptions.h"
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
using common::kSettingsApp;
inline const QString kSettingsSection = QStringLiteral("Options");
inline const QString kReadMethodKey = QStringLiteral("Read Method");
inline const QString kEditorTypeKey = QStringLiteral("Editor Type");
inline const QString kFileEditorKey = QStringLiteral("FileEditor");
// How the keyword matches, in a section of its own, each key "0" or "1": "Case" 1 matched
// exactly, "Whole Words" 1 whole words only, "Keyword" 1 a regular expression, "List" 1 the
// files without the keyword.
inline const QString kMatchSection = QStringLiteral("Match");
inline const QString kMatchCaseKey = QStringLiteral("Case");
inline const QString kMatchWordsKey = QStringLiteral("Whole Words");
inline const QString kMatchKeywordKey = QStringLiteral("Keyword");
inline const QString kMatchListKey = QStringLiteral("List");
inline const QString kMatchInsideKey = QStringLiteral("Inside");
// The keywords searched last: keys "1", "2", ... newest first, in a section of their own.
inline const QString kHistorySection = QStringLiteral("History");

inline FileList gFiles; // the search list
inline QString gEditorPath; // the editor program, as typed or browsed
inline std::int16_t gEditorType = 0; // how a result is opened
inline std::int16_t gReadMethod = ReadAscii; // what becomes of a binary file
inline textmatch::MatchOptions gMatch; // how the keyword matches, which files are listed
inline bool gSearching = false; // a run is under way
inline bool gSkip = false; // the file being read in pieces is to be skipped
inline int gFilesSearched = 0; // files searched by the current run
inline host::OpenFileName gOfn; // the record of the editor browse dialog

// Puts every global back to its value at program start.
void resetState();

using common::codeFromSetting;

// The byte total of the listed files, each measured now.
std::int64_t TotalBytes();

} // namespace codeMain
