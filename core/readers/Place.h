// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace readers {

// Where a piece of text lies in the file it was read from.
struct Place
{
    // The member's path in each archive on the way, outermost first, as the archive stores it;
    // none for a file's own text (a compressed file, a document, a PDF).
    std::vector<QByteArray> members;
    QString sheet; // a spreadsheet's sheet
    int page = 0; // a PDF's page, from 1
    int slide = 0; // a presentation's slide, from 1
    QString part; // a part of a document apart from its body: "header", "footnotes", ...

    // As the user reads it: the members joined by "/" ("inner.tar.gz/logs/a.txt"), then
    // ", page 3", ", sheet Budget" or ", slide 2"; empty for the file's own text.
    QString shown() const;
    bool operator==(const Place &) const = default;
};

// A member's path as the user reads it: UTF-8, its odd bytes as U+FFFD.
QString shownPath(const QByteArray &path);

} // namespace readers
