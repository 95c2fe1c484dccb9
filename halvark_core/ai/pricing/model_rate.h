// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// US dollars per million input and output tokens.
struct ModelRate {
    double inputPerMillion = 0;
    double outputPerMillion = 0;

    // "Free", or "$2.5 / $10".
    QString label() const;
    friend bool operator==(const ModelRate&, const ModelRate&) = default;
};

// US dollars per generated image.
struct ImageRate {
    double perImage = 0;

    // "$0.039 / image".
    QString label() const;
    friend bool operator==(const ImageRate&, const ImageRate&) = default;
};

// "$10", "$0.6", "$0.075", "$0.0375": two decimals from 0.1 up, four below, trailing
// zeros dropped.
QString formatMoney(double amount);
