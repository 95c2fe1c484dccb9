// SPDX-License-Identifier: MIT
#include "halvark_core/ai/pricing/model_rate.h"

using namespace Qt::StringLiterals;

namespace {

// Turns prices into short dollar texts by formatting with fixed decimals and cutting the zeros at
// the end. Text without a point is returned unchanged, since cutting there would turn "10" into
// "1".
QString withoutTrailingZeros(QString text)
{
    if (!text.contains(u'.'))
        return text;
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

} // namespace

QString formatMoney(double amount)
{
    // 2.5 is formatted as "2.50" and becomes "$2.5"; 0.075 is below 0.1, so "0.0750" becomes
    // "$0.075".
    return u'$' + withoutTrailingZeros(QString::number(amount, 'f', amount >= 0.1 ? 2 : 4));
}

QString ModelRate::label() const
{
    if (inputPerMillion == 0 && outputPerMillion == 0)
        return u"Free"_s;
    return formatMoney(inputPerMillion) + u" / "_s + formatMoney(outputPerMillion);
}

QString ImageRate::label() const
{
    return u'$' + withoutTrailingZeros(QString::number(perImage, 'f', 3)) + u" / image"_s;
}
