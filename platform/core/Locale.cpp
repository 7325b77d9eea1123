#include "Locale.h"

#include <QLocale>

namespace vp {

namespace {
LocaleSettings& Current()
{
    static LocaleSettings settings = LocaleSettings::FromSystem();
    return settings;
}
}  // namespace

LocaleSettings LocaleSettings::UsEnglish()
{
    LocaleSettings s;
    s.measurement = MeasurementSystem::US;
    return s;
}

LocaleSettings LocaleSettings::FromSystem()
{
    QLocale sys = QLocale::system();
    LocaleSettings s;
    s.measurement = sys.measurementSystem() == QLocale::ImperialUSSystem ? MeasurementSystem::US
                                                                         : MeasurementSystem::Metric;
    if (!sys.decimalPoint().isEmpty())
        s.decimalSeparator = sys.decimalPoint().at(0);
    if (!sys.groupSeparator().isEmpty())
        s.thousandSeparator = sys.groupSeparator().at(0);
    s.primaryLanguageJapanese = sys.language() == QLocale::Japanese;
    return s;
}

const LocaleSettings& CurrentLocale() { return Current(); }

void SetCurrentLocale(const LocaleSettings& settings) { Current() = settings; }

QString UpperCase(const QString& text) { return text.toUpper(); }
QString LowerCase(const QString& text) { return text.toLower(); }

}  // namespace vp
