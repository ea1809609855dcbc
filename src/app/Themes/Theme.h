#pragma once
// The program's control theme: six palettes (Light, Dark and four named
// variants built on one of them) and a follow-the-system mode. The views read
// it as the QML singleton Theme; the Basic style is coloured from it.
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace velquist::themes {

struct ThemePalette {
    QString Key;
    QString BaseKey; // "Light" or "Dark": the variant this one inherits
    QColor Background;
    QColor Surface;
    QColor SurfaceLow;
    QColor Border;
    QColor PrimaryText;
    QColor SecondaryText;
    QColor Accent;
    // Text and icons on the accent face (a default or checked button, a switch
    // that is on): at least 4.5:1 on the accent, and on it under the hover and
    // pressed shades, which move it away from this colour.
    QColor AccentText;
    QColor Hover;
    QColor Pressed;
    QColor Selection;
    // A control that cannot be used: its text and icon, its face, its edge.
    QColor DisabledText;
    QColor DisabledBackground;
    QColor DisabledBorder;
    // Selected text in a text box, drawn on the accent (the selection there):
    // each variant's is chosen to stand at least 4.5:1 on its accent.
    QColor SelectedText;
    // The keyboard focus edge of a control on a card that stays light in every
    // variant (LightCard): the accent darkened until it stands at least 4:1
    // against such a control's own edge on the white and the tinted cards.
    QColor LightCardFocus;
};

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString requestedVariant READ RequestedVariant NOTIFY changed FINAL)
    Q_PROPERTY(bool followSystem READ FollowSystem NOTIFY changed FINAL)
    Q_PROPERTY(QString actualVariant READ ActualVariant NOTIFY changed FINAL)
    Q_PROPERTY(bool isDark READ IsDark NOTIFY changed FINAL)
    Q_PROPERTY(QColor background READ Background NOTIFY changed FINAL)
    Q_PROPERTY(QColor surface READ Surface NOTIFY changed FINAL)
    Q_PROPERTY(QColor surfaceLow READ SurfaceLow NOTIFY changed FINAL)
    Q_PROPERTY(QColor border READ Border NOTIFY changed FINAL)
    Q_PROPERTY(QColor primaryText READ PrimaryText NOTIFY changed FINAL)
    Q_PROPERTY(QColor secondaryText READ SecondaryText NOTIFY changed FINAL)
    Q_PROPERTY(QColor accent READ Accent NOTIFY changed FINAL)
    Q_PROPERTY(QColor accentText READ AccentText NOTIFY changed FINAL)
    Q_PROPERTY(QColor hover READ Hover NOTIFY changed FINAL)
    Q_PROPERTY(QColor pressed READ Pressed NOTIFY changed FINAL)
    Q_PROPERTY(QColor selection READ Selection NOTIFY changed FINAL)
    Q_PROPERTY(QColor disabledText READ DisabledText NOTIFY changed FINAL)
    Q_PROPERTY(QColor disabledBackground READ DisabledBackground NOTIFY changed FINAL)
    Q_PROPERTY(QColor disabledBorder READ DisabledBorder NOTIFY changed FINAL)
    Q_PROPERTY(QColor selectedText READ SelectedText NOTIFY changed FINAL)
    Q_PROPERTY(QColor lightCardFocus READ LightCardFocus NOTIFY changed FINAL)
    Q_PROPERTY(QColor informationColor READ InformationColor CONSTANT FINAL)
    Q_PROPERTY(QColor successColor READ SuccessColor CONSTANT FINAL)
    Q_PROPERTY(QColor warningColor READ WarningColor CONSTANT FINAL)
    Q_PROPERTY(QColor errorColor READ ErrorColor CONSTANT FINAL)
    Q_PROPERTY(int tightThickness READ TightThickness CONSTANT FINAL)
    Q_PROPERTY(int extraLooseSpacing READ ExtraLooseSpacing CONSTANT FINAL)
    Q_PROPERTY(int cornerRadius READ CornerRadius CONSTANT FINAL)
    Q_PROPERTY(QString fontFamily READ FontFamily CONSTANT FINAL)
    Q_PROPERTY(QString iconFontFamily READ IconFontFamily CONSTANT FINAL)
public:
    // The one theme of the application.
    static Theme* Instance();
    static Theme* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    static QStringList VariantKeys();
    static const ThemePalette& PaletteOf(const QString& key);

    // Requests a variant by key and stops following the system; a key that
    // names no variant requests the default, which is the system's choice.
    Q_INVOKABLE void requestVariant(const QString& key);
    Q_INVOKABLE void setFollowSystem(bool follow);

    QString RequestedVariant() const { return _requested; }
    bool FollowSystem() const { return _followSystem; }
    QString ActualVariant() const { return _actual->Key; }
    bool IsDark() const { return _actual->BaseKey == QLatin1String("Dark"); }

    // Re-reads the system's light/dark choice (also done on palette changes).
    void RefreshSystemVariant();
    static bool SystemPrefersDark();

    QColor Background() const { return _actual->Background; }
    QColor Surface() const { return _actual->Surface; }
    QColor SurfaceLow() const { return _actual->SurfaceLow; }
    QColor Border() const { return _actual->Border; }
    QColor PrimaryText() const { return _actual->PrimaryText; }
    QColor SecondaryText() const { return _actual->SecondaryText; }
    QColor Accent() const { return _actual->Accent; }
    QColor AccentText() const { return _actual->AccentText; }
    QColor Hover() const { return _actual->Hover; }
    QColor Pressed() const { return _actual->Pressed; }
    QColor Selection() const { return _actual->Selection; }
    QColor DisabledText() const { return _actual->DisabledText; }
    QColor DisabledBackground() const { return _actual->DisabledBackground; }
    QColor DisabledBorder() const { return _actual->DisabledBorder; }
    QColor SelectedText() const { return _actual->SelectedText; }
    QColor LightCardFocus() const { return _actual->LightCardFocus; }
    QColor InformationColor() const { return QColor(0x2F, 0x80, 0xED); }
    QColor SuccessColor() const { return QColor(0x2E, 0xA0, 0x43); }
    QColor WarningColor() const { return QColor(0xE0, 0x9B, 0x1B); }
    QColor ErrorColor() const { return QColor(0xD6, 0x3B, 0x3B); }

    int TightThickness() const { return 8; }
    int ExtraLooseSpacing() const { return 32; }
    int CornerRadius() const { return 8; }
    QString FontFamily() const { return QStringLiteral("Inter"); }
    QString IconFontFamily() const { return QStringLiteral("Material Icons"); }

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Theme();
    void Update(bool settingsChanged = false);

    QString _requested;
    bool _followSystem = true;
    bool _systemDark = false;
    const ThemePalette* _actual;
};

} // namespace velquist::themes
