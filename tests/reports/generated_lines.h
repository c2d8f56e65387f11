#pragma once

// One generated estimate line as drawn from a seed: its kind and the figures of that kind, in the
// order every test that prints generated lines draws them. Each test stores the figures in its own
// kind of record.
#include "printed_decimal.h"

#include <QString>

namespace costrel::reports::test {

struct DrawnLine {
    enum Kind { Labor, FeetAndInches, Meters, WeightByLength, LargePrice, PerItem };
    Kind kind = PerItem;
    int type = 4;    // the item's TYPE: 1 labor, 2 by length, 3 by weight, 4 per item, 5 by meters
    int lenType = 2; // feet and inches; 1 or 2 for meters or centimeters
    Figure qty{}, hours{}, rate{}, meters{}, weightPer{}, price{};
    int rateIndex = 0; // labor: which of four rate records
    int feet = 0, inches = 0;
    QString typeName; // what the line prints as its type

    bool byLength() const { return kind == FeetAndInches || kind == Meters || kind == WeightByLength; }
};

// Labor has four decimals of quantity, six of hours and three of rate; lengths are no binary
// fractions (6 ft 1 in, 2.2 m, 30 cm); prices have up to six decimals. With `largePrices` one line in
// six is priced at up to eight digits before the point, which a markup takes past $100 million.
inline DrawnLine drawLine(Generator& g, bool largePrices)
{
    DrawnLine d;
    const int kind = g.pick(6);
    d.kind = kind == DrawnLine::LargePrice && !largePrices ? DrawnLine::PerItem : DrawnLine::Kind(kind);
    switch (d.kind) {
    case DrawnLine::Labor:
        d.type = 1;
        d.rateIndex = g.pick(4);
        d.qty = g.figure(999999, 4);
        d.hours = g.figure(9999999, 6);
        d.rate = g.figure(150000, 3);
        d.typeName = "Labor";
        break;
    case DrawnLine::FeetAndInches:
        d.type = 2;
        d.qty = g.figure(500, 1);
        d.feet = g.pick(60);
        d.inches = g.pick(12);
        d.price = g.figure(500000, 4);
        d.typeName = "Per foot";
        break;
    case DrawnLine::Meters:
        d.type = 5;
        d.lenType = 1 + g.pick(2);
        d.qty = g.figure(200, 0);
        d.meters = g.figure(999, 2);
        d.price = g.figure(999999, 5);
        d.typeName = "Per meter";
        break;
    case DrawnLine::WeightByLength:
        d.type = 3;
        d.qty = g.figure(40, 0);
        d.feet = g.pick(30);
        d.inches = g.pick(12);
        d.weightPer = g.figure(99999, 3);
        d.price = g.figure(99999, 4);
        d.typeName = "Per foot-lb";
        break;
    case DrawnLine::LargePrice:
        d.qty = g.figure(999, 1);
        d.price = g.figure(999999999999LL, 4);
        d.typeName = "Per item";
        break;
    case DrawnLine::PerItem:
        d.qty = g.figure(99999, 3);
        d.price = g.figure(99999999, 6);
        d.typeName = "Per item";
        break;
    }
    return d;
}

// Stores the drawn figures in a test's record of a line (any with the fields of an estimate item's
// figures); a length type is set only where the line has a length.
template <class Record> void storeFigures(const DrawnLine& d, Record& r)
{
    r.type = d.type;
    if (d.byLength())
        r.lenType = d.lenType;
    r.qty = d.qty.value;
    r.feet = d.feet;
    r.inches = d.inches;
    r.meters = d.meters.value;
    r.weightPer = d.weightPer.value;
    r.price = d.price.value;
}

} // namespace costrel::reports::test
