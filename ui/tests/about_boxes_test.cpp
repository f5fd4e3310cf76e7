/*
 * Checks the about dialogs by the texts, places and results of their controls, which are looked up
 * by id. Each test that reads texts first registers a made-up version table under a module path,
 * hands the same path to the dialog and compares what the labels and the credits field show.
 * Dialogs made directly are filled through their public members and then initialised without being
 * shown. The modal calls are driven by a zero timer queued beforehand. The version table and the
 * link opener outlive a test, so the fixture takes both back afterwards.
 */
#include "ui/about_boxes.h"
#include "ui/html_help.h"

#include "core/file_version.h"
#include "core/number_text.h"
#include "ui/label.h"

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

using Vyk::UI::CAboutBoxDlg;

namespace {
// The key that joins Register to the dialogs: a box finds the table only when its module path is
// this string.
constexpr const char* kModule = "/opt/vyk-about-test/tallyvane";

class AboutBoxTest : public ::testing::Test
{
protected:
    // A null special leaves SpecialBuild out of the table altogether. Registering the same path
    // again takes effect at once, which the loop over the two version lines relies on.
    void Register(const char* special)
    {
        Vyk::VersionTable table;
        auto& strings = table.strings["040904B0"];
        strings["ProductVersion"] = "1.2.3";
        strings["FileVersion"] = "2026.1.1";
        strings["LegalCopyright"] = "Copyright (C) 2026 Vyk";
        if (special)
            strings["SpecialBuild"] = special;
        Vyk::RegisterVersionTable(kModule, table);
    }
    // The opener set by a test may hold references to that test's locals, so it must not stay
    // installed once the test has returned.
    void TearDown() override
    {
        Vyk::UnregisterVersionTable(kModule);
        Vyk::UI::CLabel::SetOpener(nullptr);
    }
    static QString Text(QWidget* dialog, int id)
    {
        QWidget* w = gui::FindControl(dialog, id);
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
            return edit->toPlainText();
        return QStringLiteral("<none>");
    }
};
} // namespace

TEST_F(AboutBoxTest, VersionLineAndCaption)
{
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "Version 1.2.3 (Build 2026.1.1)"},
        {"Beta", "Version 1.2.3 (Build 2026.1.1) (Beta)"},
    };
    for (const auto& [special, line] : cases) {
        Register(special);
        CAboutBoxDlg dialog;
        dialog.m_programName = "Tallyvane";
        dialog.m_modulePath = kModule;
        // Name and path have to be set before this call, since the caption and labels are read
        // right after it.
        dialog.EnsureInitialized();
        EXPECT_EQ(dialog.windowTitle(), "About Tallyvane");
        EXPECT_EQ(Text(&dialog, 50709), line);
        EXPECT_EQ(Text(&dialog, 50708), "Tallyvane");
        EXPECT_EQ(Text(&dialog, 50710), "Copyright (C) 2026 Vyk");
    }

    // No table is registered for this path. The fixed words stay and the values drop out, hence
    // the two spaces in "Version  (Build )".
    CAboutBoxDlg foreign;
    foreign.m_programName = "X";
    foreign.m_modulePath = "/opt/vyk-about-test/none";
    foreign.EnsureInitialized();
    EXPECT_EQ(Text(&foreign, 50709), "Version  (Build )");
    EXPECT_EQ(Text(&foreign, 50710), "");
}

TEST_F(AboutBoxTest, InfoBoxShowsTheGivenVersionAndOpensItsLink)
{
    Register(nullptr);
    std::vector<QString> opened;
    Vyk::UI::CLabel::SetOpener([&](const QUrl& url) {
        opened.push_back(url.toString());
        return true;
    });
    QString line;
    // Queued before the modal call, which doesn't return until the box closes; the timer fires
    // inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        line = Text(dialog, 50709);
        QWidget* link = gui::FindControl(dialog, 50722);
        ASSERT_NE(link, nullptr);
        QTest::mouseClick(link, Qt::LeftButton);
        dialog->OnCancel();
    });
    Vyk::UI::ShowAboutBoxInfo("Tallyvane", kModule, "9.9");
    // The given 9.9 takes the place of the table's product version 1.2.3, while the build still
    // comes from its FileVersion.
    EXPECT_EQ(line, "Version 9.9 (Build 2026.1.1)");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QString::fromLatin1(LoadStringResource(50730).GetString()));
    // The help server, not a made-up address.
    EXPECT_EQ(opened[0].toStdString(), Vyk::html_help::HelpBaseUrl());
}

TEST_F(AboutBoxTest, CreditsInFlagOrder)
{
    Register(nullptr);
    Vyk::UI::RegisterAboutTexts();
    // Returns the credits as composed, with CR LF line ends, rather than as the edit field shows
    // them.
    const auto credits = [](int flags, const char* extra) {
        CAboutBoxDlg dialog(CAboutBoxDlg::Credits);
        dialog.m_programName = "Tallyvane";
        dialog.m_modulePath = kModule;
        dialog.m_creditFlags = flags;
        dialog.m_extraCredits = extra;
        dialog.EnsureInitialized();
        return dialog.m_credits;
    };
    // Flags 5 is 1 + 4 and yields two pairs of strings, each closed by a line break. Within a pair
    // the higher id comes first.
    const CString expected5 = "Copyright (C) 2026 Vyk\r\n\r\n" + LoadStringResource(50701) + LoadStringResource(50700) +
                              "\r\n" + LoadStringResource(50705) + LoadStringResource(50704) + "\r\n";
    EXPECT_STREQ(credits(5, ""), expected5);
    EXPECT_STREQ(credits(8, "Extra"), "Copyright (C) 2026 Vyk\r\n\r\nExtra\r\n");
    // With flag 8 but no extra text, not even the extra text's line break is added.
    EXPECT_STREQ(credits(8, ""), "Copyright (C) 2026 Vyk\r\n\r\n");

    // Our credit texts put each library's name on a line of its own, above its notice.
    CAboutBoxDlg shown(CAboutBoxDlg::Credits);
    shown.m_programName = "Tallyvane";
    shown.m_modulePath = kModule;
    shown.m_creditFlags = 5;
    shown.EnsureInitialized();
    const QStringList lines = Text(&shown, 50711).split('\n');
    ASSERT_EQ(lines.size(), 7) << Text(&shown, 50711).toStdString();
    EXPECT_EQ(lines[0], "Copyright (C) 2026 Vyk");
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(lines[2].startsWith("Qt 6 (")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("Qt 6 is used")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith("SQLite and Boost")) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].startsWith("SQLite is in")) << lines[5].toStdString();
    EXPECT_EQ(lines[6], "");
}

TEST_F(AboutBoxTest, ExtraCreditsThroughTheModalCall)
{
    Register(nullptr);
    QString title;
    QString credits;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        credits = Text(dialog, 50711);
        QTest::mouseClick(gui::FindControl(dialog, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(Vyk::UI::ShowAboutBoxEx("Tallyvane", kModule, "Charts (C) 2026 Harbour Office"), IDOK);
    EXPECT_EQ(title, "About Tallyvane");
    // Flags 8 alone: no credit group of ours, only the extra text.
    EXPECT_EQ(credits, "Copyright (C) 2026 Vyk\n\nCharts (C) 2026 Harbour Office\n");
}

TEST_F(AboutBoxTest, ControlsSitWhereTheTemplatesPutThem)
{
    struct Case
    {
        CAboutBoxDlg::Kind kind;
        int id;
        QRect units;
    };
    // Positions are in dialog units. The same id can sit elsewhere in another kind: 50710 is at y
    // 40 in Plain and 108 in Info.
    const Case cases[] = {
        {CAboutBoxDlg::Plain, 50707, {12, 12, 20, 20}},    {CAboutBoxDlg::Plain, 50710, {52, 40, 184, 8}},
        {CAboutBoxDlg::Plain, IDOK, {100, 56, 50, 14}},    {CAboutBoxDlg::Credits, 50708, {40, 12, 196, 8}},
        {CAboutBoxDlg::Credits, 50711, {12, 40, 228, 78}}, {CAboutBoxDlg::Info, 50722, {52, 52, 176, 8}},
        {CAboutBoxDlg::Info, 50725, {120, 88, 120, 8}},    {CAboutBoxDlg::Info, 50710, {52, 108, 184, 8}},
    };
    for (const Case& c : cases) {
        CAboutBoxDlg dialog(c.kind);
        // Looked up without EnsureInitialized, so the constructor alone must have created and
        // placed the controls.
        QWidget* control = gui::FindControl(&dialog, c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->geometry(), gui::MapDialogRect(c.units, dialog.font())) << c.id;
    }
    EXPECT_FALSE(Vyk::UI::GetModuleFullPath().IsEmpty());
    // The address of a local variable lies in no loaded module, so no path is found for it.
    int module = 0;
    EXPECT_TRUE(Vyk::UI::GetModuleFullPath(&module).IsEmpty());
}
