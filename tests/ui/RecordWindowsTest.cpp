// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "app/PassRecorder.h"
#include "app/RecordConnection.h"
#include "record/RecordStore.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ThrownText.h"
#include "tests/ui/WindowRig.h"
#include "ui/MainToolbar.h"
#include "ui/RecordSettingsDialog.h"
#include "ui/RecordViewer.h"

namespace kv::test {
namespace {

const QString kSection = RecordPolicy::section();

PassRecord pass(int i, const char* model, const char* result) {
    PassRecord r;
    r.startedAt = QDateTime(QDate(2026, 3, 2), QTime(8, i));
    r.finishedAt = r.startedAt.addSecs(5);
    r.station = QStringLiteral("line-1");
    r.model = QString::fromLatin1(model);
    r.result = QString::fromLatin1(result);
    if (r.result == u"fail")
        r.endReason = QStringLiteral("erase: no answer to the signature read after erase");
    r.serialSequence = QStringLiteral("board");
    r.serial = 500 + i;
    r.steps = {{QStringLiteral("erase"), r.result, 100 + i, QString()}};
    // The last one is a pass, the others single erases.
    if (i == 4)
        r.steps << RecordStep{QStringLiteral("write flash"), QStringLiteral("pass"), 50, QString()};
    r.log = {QStringLiteral("line of pass %1").arg(i)};
    return r;
}

// The user's way in: the toolbar's menu opens one viewer, the filter row
// narrows the list, a selected row shows its record in full.
TEST(RecordViewerWindow, OpensFromTheToolbarFiltersAndShowsTheSelectedRecord) {
    QTemporaryDir dir;
    const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("r.sqlite"));
    RecordStore store(url);
    const char* models[] = {"ATMEGA8", "ATMEGA16", "ATMEGA16", "ATMEGA8", "ATMEGA16"};
    const char* results[] = {"pass", "fail", "pass", "fail", "fail"};
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids << store.append(pass(i, models[i], results[i]));

    WindowRig rig;
    rig.store(kSection, RecordPolicy::urlKey(), url);
    ui::MainWindow& w = rig.startWithOwnDialogs();
    w.toolbar()->menuEntry(QStringLiteral("RecordViewer"))->trigger();
    ui::RecordViewer* viewer = w.recordViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), "生产记录");
    EXPECT_EQ(viewer->table()->rowCount(), 5);
    // Asking again brings the same window forward.
    w.toolbar()->menuEntry(QStringLiteral("RecordViewer"))->trigger();
    EXPECT_EQ(w.findChildren<ui::RecordViewer*>().size(), 1);

    child<QComboBox>(*viewer, "RecordResult")->setCurrentIndex(2);  // 不合格
    QTest::keyClicks(child<QLineEdit>(*viewer, "RecordModel"), QStringLiteral("ATMEGA16"));
    click(child<QPushButton>(*viewer, "RecordApply"));
    QTableWidget* table = viewer->table();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 6)->text(), "504");  // newest first
    EXPECT_EQ(table->item(1, 6)->text(), "501");
    EXPECT_EQ(table->item(0, 7)->text(), "不合格");
    EXPECT_EQ(table->item(0, 1)->text(), "编程");
    EXPECT_EQ(table->item(1, 1)->text(), "擦除芯片");
    EXPECT_TRUE(viewer->details()->toPlainText().isEmpty());
    // The operation narrows the list as the other filters do.
    auto* operation = child<QComboBox>(*viewer, "RecordOperation");
    operation->setCurrentIndex(operation->findData(QStringLiteral("erase")));
    click(child<QPushButton>(*viewer, "RecordApply"));
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 6)->text(), "501");
    operation->setCurrentIndex(0);
    click(child<QPushButton>(*viewer, "RecordApply"));
    ASSERT_EQ(table->rowCount(), 2);

    table->selectRow(1);
    const QString details = viewer->details()->toPlainText();
    EXPECT_TRUE(details.contains(QStringLiteral("记录编号：%1").arg(ids[1])))
        << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("序列号：board 501")));
    EXPECT_TRUE(details.contains(QStringLiteral("  erase  不合格  101 ms")));
    EXPECT_TRUE(details.contains(QStringLiteral("  line of pass 1")));
    EXPECT_FALSE(viewer->message()->isVisible());

    // Tab leaves the list for the details, and the details for what follows.
    QApplication::setActiveWindow(viewer);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_TRUE(viewer->details()->hasFocus());
    QTest::keyClick(viewer->details(), Qt::Key_Tab);
    EXPECT_FALSE(viewer->details()->hasFocus());
    EXPECT_FALSE(table->hasFocus());
}

TEST(RecordViewerWindow, AnUnusableStoreIsALineInTheWindow) {
    WindowRig rig;
    const QString url = QStringLiteral("sqlite:/dev/null/r.sqlite");
    rig.store(kSection, RecordPolicy::urlKey(), url);
    ui::MainWindow& w = rig.startWithOwnDialogs();
    w.toolbar()->button(QStringLiteral("Production"))->click();
    ui::RecordViewer* viewer = w.recordViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->message()->isVisible());
    EXPECT_EQ(viewer->message()->text(), thrownText([&] { RecordStore(url).open(); }));
    EXPECT_EQ(viewer->table()->rowCount(), 0);
}

// The settings dialog from the toolbar's menu: OK moves the open viewer to
// the record it names.
TEST(RecordViewerWindow, NewSettingsMoveTheOpenViewer) {
    QTemporaryDir dir;
    QStringList urls;
    for (int records : {1, 3}) {
        urls << QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("%1.sqlite").arg(records));
        RecordStore store(urls.last());
        for (int i = 0; i < records; ++i)
            store.append(pass(i, "ATMEGA8", "pass"));
    }
    WindowRig rig;
    rig.store(kSection, RecordPolicy::urlKey(), urls[0]);
    ui::MainWindow& w = rig.startWithOwnDialogs();
    w.toolbar()->menuEntry(QStringLiteral("RecordViewer"))->trigger();
    ASSERT_NE(w.recordViewer(), nullptr);
    EXPECT_EQ(w.recordViewer()->table()->rowCount(), 1);

    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<ui::RecordSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->database()->setText(urls[1]);
        dialog->accept();
        answered = true;
    });
    w.toolbar()->menuEntry(QStringLiteral("RecordSettings"))->trigger();
    EXPECT_TRUE(answered);
    EXPECT_EQ(RecordPolicy::fromSettings(rig.p.settings).url, urls[1]);
    EXPECT_EQ(w.recordViewer()->table()->rowCount(), 3);
}

class RecordSettingsDialogTest : public ::testing::Test {
protected:
    RecordSettingsDialogTest() {
        EXPECT_TRUE(
            settings.write(kSection, RecordPolicy::urlKey(), QStringLiteral("sqlite:/old.sqlite")));
        EXPECT_TRUE(settings.write(kSection, RecordPolicy::stationKey(), QStringLiteral("old")));
        EXPECT_TRUE(settings.write(kSection, RecordPolicy::allowKey(), QStringLiteral("0")));
        before = fileBytes();
    }
    QByteArray fileBytes() const {
        QFile file(settings.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    TempSettings settings;
    FakePrompts prompts;
    QByteArray before;
};

TEST_F(RecordSettingsDialogTest, CancelStoresNothingAndABadSettingIsRefused) {
    {
        ui::RecordSettingsDialog dialog(settings, prompts);
        EXPECT_EQ(dialog.database()->text(), "sqlite:/old.sqlite");
        EXPECT_EQ(dialog.station()->text(), "old");
        EXPECT_FALSE(dialog.allowUnrecorded()->isChecked());
        dialog.station()->setText(QStringLiteral("new"));
        dialog.allowUnrecorded()->setChecked(true);
        dialog.reject();
    }
    EXPECT_EQ(fileBytes(), before);

    for (const char* bad : {"mysql://host/db", "postgresql://host", "record.sqlite"}) {
        SCOPED_TRACE(bad);
        prompts.warnings.clear();
        ui::RecordSettingsDialog dialog(settings, prompts);
        dialog.database()->setText(QString::fromLatin1(bad));
        dialog.station()->setText(QStringLiteral("new"));
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(prompts.warnings.size(), 1);
        EXPECT_EQ(prompts.warnings[0].second,
                  thrownText([&] { RecordStore(QString::fromLatin1(bad)); }));
        EXPECT_EQ(fileBytes(), before);
    }
}

TEST_F(RecordSettingsDialogTest, OkStoresWhatTheWindowAndTheCommandLineRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line.sqlite"));
    ui::RecordSettingsDialog dialog(settings, prompts);
    prompts.answers << path;
    click(dialog.browseButton());
    EXPECT_EQ(dialog.database()->text(), "sqlite:" + path);

    click(dialog.testButton());
    EXPECT_TRUE(dialog.testResult()->text().startsWith(QStringLiteral("连接成功：")))
        << dialog.testResult()->text().toStdString();
    EXPECT_TRUE(QFile::exists(path));
    dialog.database()->setText(QStringLiteral("sqlite:/dev/null/r.sqlite"));
    click(dialog.testButton());
    EXPECT_EQ(dialog.testResult()->text(), thrownText([] {
                  RecordStore(QStringLiteral("sqlite:/dev/null/r.sqlite")).ensureReachable();
              }));

    // A plain path, as pasted, is a file of SQLite.
    dialog.database()->setText(path);
    dialog.station()->setText(QStringLiteral(" line-7 "));
    dialog.allowUnrecorded()->setChecked(true);
    dialog.operatorName()->setText(QStringLiteral("张三 "));
    dialog.lot()->setText(QStringLiteral("WO-7"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.warnings.isEmpty());
    const RecordPolicy policy = RecordPolicy::fromSettings(settings);
    EXPECT_EQ(policy.url, "sqlite:" + path);
    EXPECT_EQ(policy.station, "line-7");
    EXPECT_TRUE(policy.allowUnrecorded);
    EXPECT_EQ(policy.operatorName, "张三");
    EXPECT_EQ(policy.lot, "WO-7");
    EXPECT_EQ(settings.read(kSection, RecordPolicy::allowKey()), "1");

    // A password never reaches the settings file; the user is told where it goes.
    ui::RecordSettingsDialog again(settings, prompts);
    again.database()->setText(QStringLiteral("postgresql://op:s3cret@db.line/prod"));
    again.accept();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(RecordPolicy::fromSettings(settings).url, "postgresql://op@db.line/prod");
    EXPECT_FALSE(fileBytes().contains("s3cret"));
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_EQ(prompts.warnings[0].second, RecordConnection::passwordNotStored());
}

}  // namespace
}  // namespace kv::test
