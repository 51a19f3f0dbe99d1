// The windows speak the language InstallTranslations chooses, as each program does at start from
// the system locale: English for an English locale, with no Russian letter left in any text a
// window, its menus or its dialogs show; Russian, the language the texts are written in, for a
// Russian locale or one the suite has no translation for, with Qt's own buttons in Russian too.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "clock_window.h"
#include "converter_window.h"
#include "editor_dialogs.h"
#include "editor_messages.h"
#include "editor_window.h"
#include "live_window.h"
#include "text_conversion.h"
#include "tvkgui/application.h"
#include "tvkgui/messages.h"
#include "tvkgui/save_file.h"
#include "tvktest/temp_dir.h"
#include "tvkticker/ticker_messages.h"
#include "tvkticker/ticker_window.h"

namespace {

bool HasCyrillic(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

// Every text `top` shows the user, but what the user typed or chose (a port name, a text): its
// title, the texts of its labels, buttons, boxes, menus and actions, and their tips.
QStringList ShownTexts(const QWidget* top) {
    QStringList texts{top->windowTitle(), top->toolTip()};
    for (const QWidget* widget : top->findChildren<QWidget*>()) {
        texts << widget->toolTip() << widget->statusTip() << widget->whatsThis();
        if (const auto* label = qobject_cast<const QLabel*>(widget)) texts << label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            texts << button->text();
        }
        if (const auto* group = qobject_cast<const QGroupBox*>(widget)) texts << group->title();
        if (const auto* menu = qobject_cast<const QMenu*>(widget)) texts << menu->title();
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            texts << edit->placeholderText();
        }
        if (const auto* spin = qobject_cast<const QSpinBox*>(widget)) {
            texts << spin->prefix() << spin->suffix();
        }
        if (const auto* box = qobject_cast<const QComboBox*>(widget); box && !box->isEditable()) {
            for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
        }
    }
    for (const QAction* action : top->findChildren<QAction*>()) {
        texts << action->text() << action->toolTip() << action->statusTip();
    }
    texts.removeAll(QString());
    return texts;
}

// The texts of the dialog `open` brings up, which is then closed unanswered.
QStringList DialogTexts(const std::function<void()>& open) {
    QStringList texts;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) return;
        texts = ShownTexts(dialog);
        dialog->close();
    });
    poll.start(10);
    open();
    return texts;
}

// The windows' prompts, keeping the messages they would show.
struct KeptMessages {
    QStringList messages;

    tvkeditor::EditorPrompts Prompts() {
        tvkeditor::EditorPrompts prompts;
        prompts.showError = [this](const QString& text) { messages << text; };
        prompts.showMessage = [this](const QString& text) { messages << text; };
        prompts.confirm = [this](const QString& text) {
            messages << text;
            return false;
        };
        return prompts;
    }
};

// Every text one program's window shows once it is up, with the messages it gave at start (its
// port is one that is not there, its glyph table may be missing) and its dialogs.
struct Program {
    const char* name;
    std::function<QStringList(const QString& missingPort)> texts;
};

template <typename Window>
QStringList UpWindowTexts(Window& window, const KeptMessages& kept) {
    window.show();
    return ShownTexts(&window) + kept.messages;
}

// The window `Window` opened with `settings` as its program opens it.
template <typename Window, typename Settings>
QStringList StartedWindowTexts(const Settings& settings) {
    KeptMessages kept;
    Window window(settings, kept.Prompts());
    window.FormCreate();
    return UpWindowTexts(window, kept);
}

const Program Programs[] = {
    {"tvkclock",
     [](const QString& port) {
         return StartedWindowTexts<tvkclock::TForm1>(
             tvkclock::ClockSettings{.port = port, .send = true});
     }},
    {"tvkticker",
     [](const QString& port) {
         return StartedWindowTexts<tvkticker::TForm1>(
             tvkticker::TickerSettings{.port = port, .file = {}});
     }},
    {"tvklive",
     [](const QString& port) {
         return StartedWindowTexts<tvklive::TForm1>(tvklive::LiveSettings{.port = port});
     }},
    {"tvktext",
     [](const QString&) {
         KeptMessages kept;
         tvktext::TForm1 window(kept.Prompts());
         return UpWindowTexts(window, kept);
     }},
    {"tvkeditor",
     [](const QString&) {
         KeptMessages kept;
         tvkeditor::TForm1 window({}, kept.Prompts());
         window.FormCreate();
         QStringList texts = UpWindowTexts(window, kept);
         QImage image(8, 8, QImage::Format_RGB32);
         image.fill(Qt::white);
         texts << DialogTexts([&] { tvkeditor::AskThreshold(&window, image); })
               << DialogTexts([&] { tvkeditor::AskPngLook(&window); })
               << DialogTexts([&] { tvkeditor::AskTextStamp(&window, QString()); });
         return texts;
     }},
};

// The messages the windows show in boxes and status lines, in the windows' language.
QStringList MessageTexts() {
    const QString name = QStringLiteral("a.tvk");
    const QString why = QStringLiteral("why");
    tvkgui::SaveResult full;
    full.error = tvkgui::SaveError::CannotWrite;
    full.systemError = ENOSPC;
    QStringList texts{
        tvkgui::ErrorCaption(),
        tvkgui::CannotOpenPortMessage(QStringLiteral("COM1"), why),
        tvkgui::PortClosedStatus(),
        tvkgui::SaveErrorText(full),
        tvkgui::FileErrorText(tvk::FileFailure(tvk::FileError::WrongSize)),
        tvkgui::CannotOpenText(QString(), tvk::FileFailure(tvk::FileError::NotRegularFile)),
        tvkticker::TickerStatus(tvkticker::TickerRun::Paused, name, 3, QString()),
        tvkticker::TickerPortFailedMessage(QStringLiteral("COM1"), why),
        tvkticker::TickerCannotOpenFileMessage(name, why),
        tvkticker::TickerFileTooLongMessage(name),
        tvkticker::TickerOutOfMemoryMessage(name),
        tvkticker::TickerCannotReadFileMessage(name),
        tvkeditor::SaveChangesQuestion(),
        tvkeditor::NotAWholeNumberMessage(QStringLiteral("x")),
        tvkeditor::TooManyColumnsMessage(2),
        tvkeditor::NoFileNameMessage(),
        tvkeditor::PictureCannotOpenMessage(name, why),
        tvkeditor::PictureTooLargeMessage(name, 9, 2),
        tvkeditor::PictureCannotReadMessage(name, why),
        tvkeditor::PictureCannotSaveMessage(name, why),
        tvkeditor::ImageCannotReadMessage(name, why),
        tvkeditor::FontCannotOpenMessage(name, why),
        tvkeditor::ImageTooLargeMessage(),
        tvkeditor::PngCannotSaveMessage(name, why),
        tvktext::TooLargeMessage(name),
        tvktext::CannotSpoolMessage(name),
        tvktext::BadFontMessage(name, "why"),
        tvktext::OutOfMemoryMessage(),
        tvktext::ReplacedMessage(2),
        tvktext::MissingInFontMessage(2),
    };
    for (auto error : {tvk::PortError::NotFound, tvk::PortError::Busy, tvk::PortError::NoPermission,
                       tvk::PortError::NotSerial, tvk::PortError::OwnTerminal}) {
        texts << tvkgui::PortErrorText(error, {});
    }
    return texts;
}

QStringList WithCyrillic(const QStringList& texts) {
    QStringList found;
    for (const QString& text : texts) {
        if (HasCyrillic(text)) found << text;
    }
    return found;
}

}  // namespace

class WindowLanguageTest : public QObject {
    Q_OBJECT

  private:
    tvktest::TempDir folder_;

    // A port that is not there: each window says so in its status line.
    QString MissingPort() const { return QString::fromStdString((folder_ / "no-port").string()); }

  private slots:
    void init() {
        // A window looks for its glyph table in the working folder first: an empty one here.
        QDir::setCurrent(QString::fromStdString(folder_.path().string()));
    }

    void cleanup() { tvkgui::InstallTranslations(*qApp, QLocale(QLocale::Russian)); }

    void localeChoosesTheLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("english");
        QTest::newRow("English, United States") << QStringLiteral("en_US") << true;
        QTest::newRow("English, Britain") << QStringLiteral("en_GB") << true;
        QTest::newRow("Russian") << QStringLiteral("ru_RU") << false;
        QTest::newRow("no language (C)") << QStringLiteral("C") << false;
        QTest::newRow("German, no translation") << QStringLiteral("de_DE") << false;
        QTest::newRow("Ukrainian, no translation") << QStringLiteral("uk_UA") << false;
    }

    void localeChoosesTheLanguage() {
        QFETCH(QString, locale);
        QFETCH(bool, english);
        QCOMPARE(tvkgui::InstallTranslations(*qApp, QLocale(locale)), english);
        QCOMPARE(tvkgui::ErrorCaption(),
                 english ? QStringLiteral("Error") : QStringLiteral("Ошибка"));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(),
                 english ? QStringLiteral("Cancel") : QStringLiteral("Отмена"));
    }

    void englishWindowsShowNoRussian_data() {
        QTest::addColumn<int>("program");
        for (int i = 0; i < int(std::size(Programs)); ++i) QTest::newRow(Programs[i].name) << i;
    }

    void englishWindowsShowNoRussian() {
        QFETCH(int, program);
        tvkgui::InstallTranslations(*qApp, QLocale(QLocale::English, QLocale::UnitedStates));
        const QStringList english = Programs[program].texts(MissingPort());
        QVERIFY(english.size() > 3);
        QVERIFY2(WithCyrillic(english).isEmpty(), qPrintable(WithCyrillic(english).join(u'|')));

        // The same window in Russian shows Russian wherever the English one shows other words
        // (the clock's time may have moved on in between).
        tvkgui::InstallTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia));
        const QStringList russian = Programs[program].texts(MissingPort());
        QCOMPARE(russian.size(), english.size());
        QVERIFY(!WithCyrillic(russian).isEmpty());
        for (qsizetype i = 0; i < english.size(); ++i) {
            const bool words = std::any_of(russian[i].cbegin(), russian[i].cend(),
                                           [](QChar c) { return c.isLetter(); });
            if (russian[i] != english[i] && words && !HasCyrillic(russian[i])) {
                QFAIL(qPrintable(QStringLiteral("not Russian: %1").arg(russian[i])));
            }
        }
    }

    void englishMessagesShowNoRussian() {
        tvkgui::InstallTranslations(*qApp, QLocale(QLocale::English));
        const QStringList english = MessageTexts();
        QVERIFY2(WithCyrillic(english).isEmpty(), qPrintable(WithCyrillic(english).join(u'|')));
        QCOMPARE(english.indexOf(QString()), -1);

        tvkgui::InstallTranslations(*qApp, QLocale(QLocale::Russian));
        QCOMPARE(WithCyrillic(MessageTexts()), MessageTexts());
    }

    // A count picks its own plural form in each language.
    void countsTakeTheirPluralForm_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        QTest::newRow("1") << 1 << QStringLiteral("1 column") << QStringLiteral("1 столбец");
        QTest::newRow("2") << 2 << QStringLiteral("2 columns") << QStringLiteral("2 столбца");
        QTest::newRow("11") << 11 << QStringLiteral("11 columns") << QStringLiteral("11 столбцов");
        QTest::newRow("21") << 21 << QStringLiteral("21 columns") << QStringLiteral("21 столбец");
        QTest::newRow("0") << 0 << QStringLiteral("0 columns") << QStringLiteral("0 столбцов");
    }

    void countsTakeTheirPluralForm() {
        QFETCH(int, columns);
        QFETCH(QString, english);
        QFETCH(QString, russian);
        const auto status = [columns] {
            return tvkticker::TickerStatus(tvkticker::TickerRun::Running, QStringLiteral("a.tvk"),
                                           columns, tvkgui::PortOpenStatus(QStringLiteral("COM1")));
        };
        tvkgui::InstallTranslations(*qApp, QLocale(QLocale::English));
        QCOMPARE(status(),
                 QStringLiteral("Running. Picture a.tvk, %1. Port COM1 open.").arg(english));
        tvkgui::InstallTranslations(*qApp, QLocale(QLocale::Russian));
        QCOMPARE(status(),
                 QStringLiteral("Идёт. Картинка a.tvk, %1. Порт COM1 открыт.").arg(russian));
    }
};

QTEST_MAIN(WindowLanguageTest)
#include "window_language_test.moc"
