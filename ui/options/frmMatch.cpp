// SPDX-License-Identifier: MIT
#include "ui/options/frmMatch.h"

#include "core/codeMain.h"
#include "platform/Host.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Twips.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using namespace codeMain;

namespace {

// The form in which a switch is kept in the settings.
QString code(bool set)
{
    return set ? u"1"_s : u"0"_s;
}

} // namespace

// The order matters: createControls selects default options, and as no handler is connected yet,
// gMatch does not change. Form_Load then shows the real values with the handlers in place.
frmMatch::frmMatch(QWidget *owner)
    : OptionDialog(owner, "frmMatch", u"Match"_s, 4500, 3285)
{
    createControls();
    connectHandlers();
    Form_Load();
    fitCaptions(this);
}

// Builds a frame with two options, of which one is selected at a time, and returns their group.
// The frame and the buttons go into the members passed by reference. The two-element array types
// make the compiler refuse a call with more than two captions or buttons.
QButtonGroup *frmMatch::addPair(QGroupBox *&frame, const char *frameName, const QString &caption,
                                int top, QRadioButton *(&options)[2], const char *name,
                                const QString (&captions)[2], const QString (&toolTips)[2])
{
    frame = new QGroupBox(caption, this);
    placeControl(frame, frameName, twipsRect(60, top, 4380, 615), caption);
    auto *group = new QButtonGroup(this);
    for (int index = 0; index < 2; ++index) {
        options[index] = new QRadioButton(captions[index], frame);
        // Gives names such as "oCase(0)". The bytes are held in a variable because placeControl
        // gets a bare pointer into them.
        const QByteArray indexed = QByteArray(name) + '(' + QByteArray::number(index) + ')';
        // The first option spans 120 to 1800 twips and the second 1860 to 4290, inside the frame's
        // width of 4380.
        placeControl(options[index], indexed.constData(),
                     twipsRect(index == 0 ? 120 : 1860, 270, index == 0 ? 1680 : 2430, 255),
                     captions[index], toolTips[index]);
        // The index becomes the button's id, which idToggled later passes to the handlers.
        group->addButton(options[index], index);
    }
    return group;
}

// Tops are fixed by hand: the first frame ends at 30 + 615 = 645 and the next starts at 705, and
// the list frame ends at 2625, above the buttons at 2760. Anything put in between moves all that
// follows.
void frmMatch::createControls()
{
    setFont(windowFont());
    mCase = addPair(fCase, "fCase", u"Letter Case"_s, 30, oCase, "oCase",
                    { u"&Ignored"_s, u"&Matched exactly"_s },
                    { u"Find the keyword in any letter case"_s,
                      u"Find the keyword only in the letter case typed"_s });
    mKind = addPair(fKind, "fKind", u"The Keyword Is"_s, 705, oKind, "oKind",
                    { u"&Text"_s, u"A &regular expression"_s },
                    { u"Find the keyword as it is typed"_s,
                      u"Take the keyword for a regular expression of PCRE2, matched within "
                      "one line"_s });
    chkWords = new QCheckBox(u"Whole &words only"_s, this);
    placeControl(chkWords, "chkWords", twipsRect(180, 1395, 4200, 255), chkWords->text(),
                 u"Find the keyword only where no letter, digit or _ stands right before or "
                 "after it"_s);
    chkInside = new QCheckBox(u"&Look inside documents and archives"_s, this);
    placeControl(chkInside, "chkInside", twipsRect(180, 1695, 4200, 255), chkInside->text(),
                 u"Search compressed files, archives, office documents and PDFs in the text they "
                 "hold, told by their first bytes"_s);
    mList = addPair(fList, "fList", u"List the Files"_s, 2010, oList, "oList",
                    { u"T&hat contain it"_s, u"That do &not contain it"_s },
                    { u"List the files that contain the keyword"_s,
                      u"List the files read to their end that do not contain the keyword"_s });
    addButtons(twipsRect(2130, 2760, 1095, 405), twipsRect(3345, 2760, 1095, 405));

    // From here on each group has a selected option, and an exclusive group keeps one. Form_Load
    // relies on that when it uses checkedButton without a null check.
    oCase[0]->setChecked(true);
    oKind[0]->setChecked(true);
    oList[0]->setChecked(true);
    setFocusOrder({ oCase[0], oCase[1], oKind[0], oKind[1], chkWords, chkInside, oList[0], oList[1],
                    btnOk, btnCancel });
}

// Hides the method of the same name in OptionDialog, which therefore has to be called by its full
// name. It covers the base's own group; the three pairs and the two check boxes are connected
// here.
void frmMatch::connectHandlers()
{
    OptionDialog::connectHandlers();
    const auto onSelected = [this](QButtonGroup *group, void (frmMatch::*handler)(int)) {
        // A change of option emits idToggled twice, for the button that goes off and the one that
        // comes on. Only the second is passed on; otherwise the handler would also run with the
        // index just left. The signal comes for changes by the program as well as by the user.
        connect(group, &QButtonGroup::idToggled, this, [this, handler](int index, bool checked) {
            if (checked)
                (this->*handler)(index);
        });
    };
    onSelected(mCase, &frmMatch::oCase_Click);
    onSelected(mKind, &frmMatch::oKind_Click);
    onSelected(mList, &frmMatch::oList_Click);
    connect(chkWords, &QCheckBox::toggled, this, &frmMatch::chkWords_Click);
    connect(chkInside, &QCheckBox::toggled, this, &frmMatch::chkInside_Click);
}

void frmMatch::Form_Load()
{
    // The copy for Cancel must be taken before the controls are set, because their handlers write
    // to gMatch.
    mOldMatch = gMatch;
    // The controls are set from a copy, so the handlers that run meanwhile cannot alter what is
    // still to be shown. With caseSensitive true, oCase[1] is selected and oCase_Click(1) writes
    // the same true back.
    const textmatch::MatchOptions shown = gMatch;
    oCase[shown.caseSensitive ? 1 : 0]->setChecked(true);
    oKind[shown.regex ? 1 : 0]->setChecked(true);
    oList[shown.withoutMatch ? 1 : 0]->setChecked(true);
    chkWords->setChecked(shown.wholeWords);
    chkInside->setChecked(shown.inside);
    // Each group is one Tab stop, at its selected option.
    for (QButtonGroup *group : { mCase, mKind, mList })
        for (QAbstractButton *option : group->buttons())
            option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    // The keyboard starts at the option in force in the first group.
    mCase->checkedButton()->setFocus();
}

// In each pair index 1 is the option that turns the switch on, here "Matched exactly". The
// handlers write to gMatch at once, before OK.
void frmMatch::oCase_Click(int index)
{
    gMatch.caseSensitive = index == 1;
}

// Reads the box itself, so the state that toggled brings along is not needed.
void frmMatch::chkWords_Click()
{
    gMatch.wholeWords = chkWords->isChecked();
}

void frmMatch::chkInside_Click()
{
    gMatch.inside = chkInside->isChecked();
}

void frmMatch::oKind_Click(int index)
{
    gMatch.regex = index == 1;
}

// Index 1 is "That do not contain it", so the switch is on for the reversed list.
void frmMatch::oList_Click(int index)
{
    gMatch.withoutMatch = index == 1;
}

// gMatch already holds the choices, so OK only has to save them. All five are written, changed or
// not; a new switch needs its line here and in Form_Load.
void frmMatch::btnOk_Click()
{
    SaveSetting(kSettingsApp, kMatchSection, kMatchCaseKey, code(gMatch.caseSensitive));
    SaveSetting(kSettingsApp, kMatchSection, kMatchWordsKey, code(gMatch.wholeWords));
    SaveSetting(kSettingsApp, kMatchSection, kMatchKeywordKey, code(gMatch.regex));
    SaveSetting(kSettingsApp, kMatchSection, kMatchListKey, code(gMatch.withoutMatch));
    SaveSetting(kSettingsApp, kMatchSection, kMatchInsideKey, code(gMatch.inside));
    accept();
}

void frmMatch::btnCancel_Click()
{
    // Puts all the switches back in one assignment, so a switch added to the options is covered
    // too. The settings were not written, so they need no undoing.
    gMatch = mOldMatch;
    QDialog::reject();
}
