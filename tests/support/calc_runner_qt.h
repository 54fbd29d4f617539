#pragma once

#include <QString>
#include <QStringList>

#include "calc_runner.h"

// runCalc for the Qt suites: arguments as Qt strings.
inline Outcome calcOutcome(const QStringList& args)
{
    std::vector<std::string> a;
    for (const QString& arg : args)
        a.push_back(arg.toStdString());
    return runCalc(a, std::string());
}
