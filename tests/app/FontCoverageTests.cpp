// Every text the program can show must have glyphs in the fonts the views draw
// with: the bundled Inter and what Qt's font fallback reaches from it. The
// offscreen tests compare strings, so only this test sees empty boxes.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>

#include "ViewModels/MainViewModel.h"
#include "velquist/core/i18n/TextLookup.h"

namespace {

// Where a text comes from, for the failure message.
struct Source {
    QString Table;
    QString Key;
};

// Every text of the 16 built-in tables, the language menu's own names and the
// fixed title of the yellow-point page, by character.
std::map<char32_t, Source> CharactersShown() {
    std::map<char32_t, Source> characters;
    auto add = [&characters](const QString& text, const QString& table, const QString& key) {
        for (char32_t c : text.toUcs4()) {
            if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control) {
                continue;
            }
            characters.try_emplace(c, Source{table, key});
        }
    };
    const auto files = QDir(QStringLiteral(":/i18n")).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
    EXPECT_EQ(files.size(), 16);
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << info.filePath().toStdString();
        const QByteArray json = file.readAll();
        const auto table = velquist::i18n::ParseStringTable(std::string_view(json.constData(), json.size()));
        for (const auto& [key, text] : table) {
            add(QString::fromStdString(text), info.completeBaseName(), QString::fromStdString(key));
        }
    }
    for (const auto& [code, name] : velquist::viewmodels::MainViewModel::Languages()) {
        add(name, QStringLiteral("language menu"), code);
    }
    add(QStringLiteral("黄点检测"), QStringLiteral("page list"), QStringLiteral("yellow-point page"));
    return characters;
}

// Whether the font, with its fallback chain, draws c with a real glyph: a
// character that no font has comes out as glyph 0, the empty box.
bool Drawable(const QFont& font, char32_t c) {
    QTextLayout layout(QString::fromUcs4(&c, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty()) {
        return false;
    }
    for (const QGlyphRun& run : runs) {
        if (run.glyphIndexes().isEmpty() || !run.rawFont().supportsCharacter(c)) {
            return false;
        }
        for (quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0) {
                return false;
            }
        }
    }
    return true;
}

TEST(FontCoverageTest, EveryCharacterOfEveryTableHasAGlyph) {
    const auto characters = CharactersShown();
    ASSERT_GT(characters.size(), 500u); // Latin, Greek, Cyrillic and Han at least
    QFont regular = QGuiApplication::font();
    ASSERT_EQ(regular.family(), QStringLiteral("Inter"));
    QFont bold = regular;
    bold.setWeight(QFont::Bold); // the sidebar's group headers
    int missing = 0;
    for (const auto& [c, source] : characters) {
        for (const QFont* font : {&regular, &bold}) {
            if (!Drawable(*font, c)) {
                if (++missing <= 20) {
                    ADD_FAILURE() << "no font draws U+" << QString::number(c, 16).toUpper().toStdString() << " '"
                                  << QString::fromUcs4(&c, 1).toStdString() << "' (" << source.Table.toStdString()
                                  << ", " << source.Key.toStdString() << ") in weight " << font->weight();
                }
                break;
            }
        }
    }
    EXPECT_EQ(missing, 0) << "characters without a glyph";
}

// The check above must see boxes: with the fonts that have Chinese hidden from
// the font configuration, the same test fails in a child process.
TEST(FontCoverageTest, CheckFailsWithTheChineseFontsHidden) {
    QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const QString& family : QFontDatabase::families(QFontDatabase::TraditionalChinese)) {
        if (!chinese.contains(family)) {
            chinese << family;
        }
    }
    ASSERT_FALSE(chinese.isEmpty()) << "no font with Chinese is installed (scripts/deps.sh linux)";

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString rejected;
    for (const QString& family : chinese) {
        rejected += QStringLiteral("<pattern><patelt name=\"family\"><string>%1</string></patelt></pattern>")
                        .arg(family.toHtmlEscaped());
    }
    const QString config = folder.filePath(QStringLiteral("fonts.conf"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>"
                              "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>"
                              "<selectfont><rejectfont>%1</rejectfont></selectfont></fontconfig>\n")
                   .arg(rejected)
                   .toUtf8());
    file.close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FontCoverageTest.EveryCharacterOfEveryTableHasAGlyph")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("zh-CN")) || output.contains(QStringLiteral("zh-TW")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("no font draws U+"))) << output.toStdString();
}

} // namespace
