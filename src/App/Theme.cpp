/*
 * Supplies the fonts and colours the views bind to, all taken from the application's palette and
 * font. Fonts are read once into members at construction and again on each font change, and each
 * text style is scaled from the body font. Colours are computed afresh on every read, so
 * `colorsChanged` only tells bindings to read again. QML receives the instance given to
 * `setInstance`, which the C++ side keeps ownership of, or else a new Theme.
 */
#include "App/Theme.h"

#include "Models/SafetyDisposition.h"
#include "Models/StorageLevel.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>

namespace {

// Multiplies instead of replacing the alpha, so a colour already at 0.5 opacity faded by 0.62 ends
// at 0.31.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

// Always the Active group, so the colours stay the same when the window loses focus.
QColor palette(QPalette::ColorRole role)
{
    return QGuiApplication::palette().color(QPalette::Active, role);
}

} // namespace

Theme::Theme(QObject* parent) : QObject(parent)
{
    // Read before the font signal is connected, so the first reads already have values.
    readFonts();
    // The application object tells about palette and font changes (a desktop switching between
    // light and dark) through its own signals.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Forwarded as is, because nothing colour-related is cached.
        connect(application, &QGuiApplication::paletteChanged, this, &Theme::colorsChanged);
        connect(application, &QGuiApplication::fontChanged, this, [this] {
            // Re-read before the signal, so bindings that react to it see the new fonts.
            readFonts();
            emit fontsChanged();
        });
    }
}

void Theme::setInstance(Theme* theme)
{
    s_instance = theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine* scriptEngine)
{
    if (!s_instance)
        return new Theme;
    // Declared C++-owned so the QML engine does not delete the shared instance when it is torn
    // down.
    scriptEngine->setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

void Theme::readFonts()
{
    m_body = QGuiApplication::font();
    m_monospaceFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

// Scales whichever size the body font uses, points or pixels, with floors of 7 pt and 9 px. A 10
// pt body at 0.82 gives 8.2 pt, and an 8 pt body at 0.77 gives 6.16, which is raised to 7. A 13 px
// body at 0.77 rounds 10.01 to 10 px.
QFont Theme::sized(double scale) const
{
    QFont font = m_body;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(7.0, font.pointSizeF() * scale));
    else
        font.setPixelSize(std::max(9, int(font.pixelSize() * scale + 0.5)));
    return font;
}

QFont Theme::weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

QFont Theme::monospacedDigits(const QFont& font) const
{
    QFont fixed = font;
    // The whole family is replaced, letters included; size and weight survive because the font is
    // copied.
    fixed.setFamilies({m_monospaceFamily});
    fixed.setStyleHint(QFont::Monospace);
    return fixed;
}

bool Theme::dark() const
{
    // A window colour of lightness 0.19, as a dark grey would have, counts as dark; 0.5 and above
    // counts as light.
    return palette(QPalette::Window).lightnessF() < 0.5;
}

QColor Theme::systemColor(QColor light, QColor dark) const
{
    return this->dark() ? dark : light;
}

QColor Theme::primaryText() const { return palette(QPalette::WindowText); }
QColor Theme::secondaryText() const { return withAlpha(palette(QPalette::WindowText), 0.62); }
QColor Theme::tertiaryText() const { return withAlpha(palette(QPalette::WindowText), 0.42); }
QColor Theme::separator() const { return withAlpha(palette(QPalette::WindowText), 0.18); }
QColor Theme::quaternaryFill() const { return withAlpha(palette(QPalette::WindowText), 0.08); }
QColor Theme::windowBackground() const { return palette(QPalette::Window); }
QColor Theme::accent() const { return palette(QPalette::Highlight); }

QColor Theme::secondaryBackground() const
{
    // Halfway between the window and the text fields: a card that stands out a little.
    const QColor window = palette(QPalette::Window);
    const QColor base = palette(QPalette::Base);
    // Each channel is averaged: a window red of 0.94 and a base red of 1.0 give 0.97. Alpha is
    // left at its default, so the card is opaque.
    return QColor::fromRgbF((window.redF() + base.redF()) / 2, (window.greenF() + base.greenF()) / 2,
                            (window.blueF() + base.blueF()) / 2);
}

QColor Theme::material() const
{
    // A translucent layer in place of a blurred material.
    return withAlpha(palette(QPalette::Base), 0.55);
}

// Each named colour is one fixed pair, and `dark()` picks which one applies.
QColor Theme::green() const { return systemColor(QColor(0x28, 0xa7, 0x45), QColor(0x30, 0xd1, 0x58)); }
QColor Theme::orange() const { return systemColor(QColor(0xe8, 0x86, 0x00), QColor(0xff, 0x9f, 0x0a)); }
QColor Theme::red() const { return systemColor(QColor(0xe0, 0x34, 0x2b), QColor(0xff, 0x45, 0x3a)); }
QColor Theme::blue() const { return systemColor(QColor(0x00, 0x7a, 0xff), QColor(0x0a, 0x84, 0xff)); }
QColor Theme::purple() const { return systemColor(QColor(0xa0, 0x4b, 0xd0), QColor(0xbf, 0x5a, 0xf2)); }
QColor Theme::yellow() const { return systemColor(QColor(0xc9, 0x9a, 0x00), QColor(0xff, 0xd6, 0x0a)); }

QColor Theme::storageLevelTint(const QString& level) const
{
    const auto parsed = fromRaw<StorageLevel>(level);
    // A raw value that does not parse gets the secondary text colour, as does any value the switch
    // does not cover.
    if (!parsed)
        return secondaryText();
    switch (*parsed) {
    case StorageLevel::normal: return green();
    case StorageLevel::warning: return orange();
    case StorageLevel::critical: return red();
    }
    return secondaryText();
}

QColor Theme::dispositionTint(const QString& disposition) const
{
    const auto parsed = fromRaw<SafetyDisposition>(disposition);
    if (!parsed)
        return secondaryText();
    switch (*parsed) {
    case SafetyDisposition::safeToClean: return green();
    case SafetyDisposition::preservedRemotely: return blue();
    case SafetyDisposition::preserveFirst: return orange();
    case SafetyDisposition::inUse: return purple();
    case SafetyDisposition::needsReview: return yellow();
    case SafetyDisposition::cannotClean: return secondaryText();
    }
    return secondaryText();
}

QColor Theme::faded(const QColor& color, double opacity) const
{
    return withAlpha(color, opacity);
}

void Theme::setReduceTransparency(bool value)
{
    // An unchanged value emits nothing, so bindings on it are not re-evaluated.
    if (m_reduceTransparency == value)
        return;
    m_reduceTransparency = value;
    emit reduceTransparencyChanged();
}

void Theme::setReduceMotion(bool value)
{
    if (m_reduceMotion == value)
        return;
    m_reduceMotion = value;
    emit reduceMotionChanged();
}
