#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Fonts and colours of every view. The colours derive from the application palette, so the views
// follow a light or dark desktop theme; the text styles scale from the system's general font.
// Digits meant to line up use the fixed-width family (Qt 6.4 has no tabular-figures feature).
//
// `reduceTransparency` and `reduceMotion` come from the settings (main binds them); views read
// them here so that a test can switch them.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QFont body READ body NOTIFY fontsChanged)
    Q_PROPERTY(QFont callout READ callout NOTIFY fontsChanged)
    Q_PROPERTY(QFont calloutMedium READ calloutMedium NOTIFY fontsChanged)
    Q_PROPERTY(QFont caption READ caption NOTIFY fontsChanged)
    Q_PROPERTY(QFont captionMedium READ captionMedium NOTIFY fontsChanged)
    Q_PROPERTY(QFont caption2 READ caption2 NOTIFY fontsChanged)
    Q_PROPERTY(QFont headline READ headline NOTIFY fontsChanged)
    Q_PROPERTY(QFont title2 READ title2 NOTIFY fontsChanged)
    Q_PROPERTY(QFont title2Semibold READ title2Semibold NOTIFY fontsChanged)
    Q_PROPERTY(QFont title3 READ title3 NOTIFY fontsChanged)
    Q_PROPERTY(QString monospaceFamily READ monospaceFamily NOTIFY fontsChanged)

    Q_PROPERTY(QColor primaryText READ primaryText NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiaryText READ tertiaryText NOTIFY colorsChanged)
    Q_PROPERTY(QColor separator READ separator NOTIFY colorsChanged)
    Q_PROPERTY(QColor quaternaryFill READ quaternaryFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryBackground READ secondaryBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor material READ material NOTIFY colorsChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY colorsChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY colorsChanged)
    Q_PROPERTY(QColor green READ green NOTIFY colorsChanged)
    Q_PROPERTY(QColor orange READ orange NOTIFY colorsChanged)
    Q_PROPERTY(QColor red READ red NOTIFY colorsChanged)
    Q_PROPERTY(QColor blue READ blue NOTIFY colorsChanged)
    Q_PROPERTY(QColor purple READ purple NOTIFY colorsChanged)
    Q_PROPERTY(QColor yellow READ yellow NOTIFY colorsChanged)

    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY reduceTransparencyChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    explicit Theme(QObject* parent = nullptr);

    // main and the view tests hand QML their instance; without one QML gets a fresh Theme.
    static void setInstance(Theme* theme);
    static Theme* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    QFont body() const { return m_body; }
    QFont callout() const { return sized(0.92); }
    QFont calloutMedium() const { return weighted(callout(), QFont::Medium); }
    QFont caption() const { return sized(0.82); }
    QFont captionMedium() const { return weighted(caption(), QFont::Medium); }
    QFont caption2() const { return sized(0.77); }
    QFont headline() const { return weighted(m_body, QFont::DemiBold); }
    QFont title2() const { return sized(1.3); }
    QFont title2Semibold() const { return weighted(title2(), QFont::DemiBold); }
    QFont title3() const { return sized(1.15); }
    QString monospaceFamily() const { return m_monospaceFamily; }

    QColor primaryText() const;
    QColor secondaryText() const;
    QColor tertiaryText() const;
    QColor separator() const;
    QColor quaternaryFill() const;
    QColor windowBackground() const;
    QColor secondaryBackground() const;
    QColor material() const;
    QColor accent() const;
    bool dark() const;
    QColor green() const;
    QColor orange() const;
    QColor red() const;
    QColor blue() const;
    QColor purple() const;
    QColor yellow() const;

    // The tint of a storage level or a safety disposition, by raw value; the secondary text
    // colour for an unknown one.
    Q_INVOKABLE QColor storageLevelTint(const QString& level) const;
    Q_INVOKABLE QColor dispositionTint(const QString& disposition) const;
    // The colour at a fraction of its opacity, for tinted fills.
    Q_INVOKABLE QColor faded(const QColor& color, double opacity) const;
    // The font with its digits of fixed width: the fixed-width family at the same size and weight.
    Q_INVOKABLE QFont monospacedDigits(const QFont& font) const;

    bool reduceTransparency() const { return m_reduceTransparency; }
    void setReduceTransparency(bool value);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool value);

signals:
    void fontsChanged();
    void colorsChanged();
    void reduceTransparencyChanged();
    void reduceMotionChanged();

private:
    QFont sized(double scale) const;
    static QFont weighted(QFont font, QFont::Weight weight);
    QColor systemColor(QColor light, QColor dark) const;
    void readFonts();

    QFont m_body;
    QString m_monospaceFamily;
    bool m_reduceTransparency = false;
    bool m_reduceMotion = false;
    static inline Theme* s_instance = nullptr;
};
