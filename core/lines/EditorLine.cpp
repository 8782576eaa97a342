// SPDX-License-Identifier: MIT
#include "core/lines/EditorLine.h"

#include "common/codeCommon.h"

#include <array>

using namespace Qt::StringLiterals;

namespace core {

namespace {

// Turns an editor's path, a file and a line into the arguments that open the file there.
// plainName() reduces the path to a program name, kKnown gives that name its form, and
// argumentsAtLine() lays the arguments out by form.
enum class Form { PlusLine, LineOption, Goto, Colon };

struct KnownEditor
{
    QStringView name;
    Form form;
};

// By the name of the program file, as installed on Debian (vim also as vim.basic, vim.gtk3 ...).
constexpr std::array kKnown = {
    KnownEditor { u"vi", Form::PlusLine },          KnownEditor { u"vim", Form::PlusLine },
    KnownEditor { u"gvim", Form::PlusLine },        KnownEditor { u"nvim", Form::PlusLine },
    KnownEditor { u"nano", Form::PlusLine },        KnownEditor { u"emacs", Form::PlusLine },
    KnownEditor { u"emacsclient", Form::PlusLine }, KnownEditor { u"micro", Form::PlusLine },
    KnownEditor { u"gedit", Form::PlusLine },       KnownEditor { u"pluma", Form::PlusLine },
    KnownEditor { u"geany", Form::PlusLine },       KnownEditor { u"kate", Form::LineOption },
    KnownEditor { u"kwrite", Form::LineOption },    KnownEditor { u"code", Form::Goto },
    KnownEditor { u"codium", Form::Goto },          KnownEditor { u"code-oss", Form::Goto },
    KnownEditor { u"subl", Form::Colon },           KnownEditor { u"sublime_text", Form::Colon },
};

// The program's name without the variant Debian gives some: vim.gtk3 is vim, emacs-gtk emacs.
QString plainName(const QString &editorPath)
{
    QString name = codeCommon::GetFileName(editorPath.trimmed(), u'/');
    // The dot is part of the test: vim.basic becomes vim, while vimdiff keeps its name and is not
    // in the table.
    if (name.startsWith(u"vim."_s))
        return u"vim"_s;
    // The second prefix takes names with a version, such as emacs27. emacsclient begins with
    // neither and is found by its own entry.
    for (const QString &variant : { u"emacs-"_s, u"emacs2"_s })
        if (name.startsWith(variant))
            return u"emacs"_s;
    return name;
}

} // namespace

std::optional<QList<QByteArray>> argumentsAtLine(const QString &editorPath, const QByteArray &file,
                                                 std::int64_t line)
{
    if (line < 1)
        return std::nullopt;
    const QString name = plainName(editorPath);
    const QByteArray number = QByteArray::number(qlonglong(line));
    for (const KnownEditor &editor : kKnown) {
        if (editor.name != name)
            continue;
        switch (editor.form) {
        // The number stands before the file because editors such as nano and emacs apply it to the
        // file that follows.
        case Form::PlusLine:
            return QList<QByteArray> { '+' + number, file };
        case Form::LineOption:
            return QList<QByteArray> { "--line", number, file };
        case Form::Goto:
            return QList<QByteArray> { "--goto", file + ':' + number };
        case Form::Colon:
            return QList<QByteArray> { file + ':' + number };
        }
    }
    return std::nullopt;
}

} // namespace core
