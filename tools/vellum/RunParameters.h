#pragma once

// Values given on the command line as NAME=VALUE for one run of a design. A value goes, as text,
// to every query parameter :NAME that no master feeds (the parameter's declared type converts it
// when the query opens; values are bound, never pasted into SQL), and to the report's Functions
// entry NAME when it has one. A name nothing uses is an error, so that a typo does not pass.

#include <QString>

#include <stdexcept>
#include <vector>

class TCustomVellum;

namespace vp {
class Component;
}

struct RunParameter {
    QString name;
    QString value;
};

// A parameter that cannot be given; the message names it.
class ParameterError : public std::runtime_error {
public:
    explicit ParameterError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Gives the values to the queries `root` holds and to `report`'s Functions, before the
// datasets open. Throws ParameterError for a name that no query parameter and no Functions entry
// has, or a value that does not suit the kind of the entry it replaces.
void ApplyRunParameters(const std::vector<RunParameter>& parameters, vp::Component* root, TCustomVellum* report);

// Once the datasets are open, and their masters' fields known: throws ParameterError for a name
// whose every query parameter takes its value from a master (and that no Functions entry uses).
void CheckRunParametersUsed(const std::vector<RunParameter>& parameters, vp::Component* root, TCustomVellum* report);

// An expression whose value is `text`, for a Functions entry. Expressions have no escape for a
// quote inside a string, so a quote is spliced in as COPY('''', 1, 1).
QString StringExpression(const QString& text);
