#pragma once

#include <QString>

// Whether `url` is an address the browser is given: http or https with a host.
bool isWebAddress(const QString& url);
