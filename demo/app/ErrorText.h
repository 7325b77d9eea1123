#pragma once

// The message of an error caught at the edge of a handler, for the user to read.

#include <QString>

#include <exception>

QString ErrorText(std::exception_ptr error);
