/*
 * Fills a database with a fixed set of demo tables whose rows are made up by a seeded
 * std::mt19937, so the same seed yields the same rows. WriteDemoDatabase opens one transaction and
 * calls the table writers in turn, and every writer but the country one draws from the same Dice,
 * so each writer's draws shift every later one and the call order is part of the output. The
 * customer writer hands back each customer's number, order flag and tax rate, and the employee
 * writer its employee numbers; the order writer uses both for the keys and tax of ORDERS and
 * ITEMS. Each writer builds its rows in memory, then creates its table and any index and inserts
 * all rows in one call.
 */
#include "tools/demodata/DemoData.h"

#include "platform/data/Database.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <random>
#include <vector>

namespace vp::demo {

namespace {

using Row = std::vector<QVariant>;
using Rows = std::vector<Row>;

// Fixed-seed choices. Only the engine's raw output is used (its sequence is fixed by the
// standard); the standard distributions differ between libraries.
class Dice {
public:
    // Seeding happens once here; the writers take the Dice by reference, so their draws continue
    // one sequence.
    explicit Dice(unsigned seed) : m_engine(seed) {}
    // Returns a value from lo to hi inclusive by taking the raw engine output modulo the range
    // size, so hi must not be below lo; Between(3, 17) maps onto the 15 values 3..17. Each call
    // consumes exactly one engine output.
    int Between(int lo, int hi) { return lo + int(m_engine() % unsigned(hi - lo + 1)); }
    // Draws 1..100 and succeeds when the draw is at most percent, so Chance(25) holds for 25 of
    // the 100 values, Chance(0) never and Chance(100) always.
    bool Chance(int percent) { return Between(1, 100) <= percent; }
    template <typename T, size_t N>
    const T& Of(const T (&items)[N])
    {
        // N comes from the array type, so adding an entry to a table changes which item this and
        // every later draw hits.
        return items[size_t(Between(0, int(N) - 1))];
    }

private:
    std::mt19937 m_engine;
};

// Converts a UTF-8 literal, which keeps accented names in the tables below intact.
QString S(const char* text) { return QString::fromUtf8(text); }

// Days stop at 28 so every month and year pair gives a valid QDate; both year bounds are
// inclusive, each call draws three numbers, and the time is midnight.
QDateTime Day(Dice& dice, int fromYear, int toYear)
{
    QDate date(dice.Between(fromYear, toYear), dice.Between(1, 12), dice.Between(1, 28));
    return QDateTime(date, QTime(0, 0));
}

// --- Customers -----------------------------------------------------------------------------

const char* const kCompanyA[] = {
    "Abyss Dive Supply",   "Anchor Bay Divers",    "Aqua Venture Club", "Atoll Adventures",
    "Azure Reef Outfitters", "Albatross Sea Sports", "Angler's Cove",
};
const char* const kFirstWords[] = {"Blue", "Coral", "Deep", "Tide", "Lagoon", "Reef", "Harbor", "Sunset",
                                   "Island", "Pelican", "Marlin", "Kelp", "Bay", "Ocean", "Seahorse",
                                   "Current", "Dolphin", "Salt", "Shoal", "Turtle"};
const char* const kSecondWords[] = {"Divers", "Dive Center", "Sports", "Scuba", "Water Sports", "Sea Supply",
                                    "Dive Shop", "Aquatics", "Outfitters", "Snorkel Co."};
const char* const kStreets[] = {"Ocean Drive", "Harbor Road", "Palm Avenue", "Bay Street", "Coral Way",
                                "Front Street", "Shore Lane", "Marina Blvd", "Beach Road", "Lighthouse Road"};
// An empty state, as for the places outside the US, is written as an empty string.
struct Place {
    const char* city;
    const char* state;
    const char* country;
};
const Place kPlaces[] = {
    {"Kapaa Kauai", "HI", "US"},    {"Honolulu", "HI", "US"},       {"Key West", "FL", "US"},
    {"Miami", "FL", "US"},          {"San Diego", "CA", "US"},      {"Monterey", "CA", "US"},
    {"Galveston", "TX", "US"},      {"Wilmington", "NC", "US"},     {"Freeport", "", "Bahamas"},
    {"Nassau", "", "Bahamas"},      {"George Town", "", "Cayman Islands"}, {"Suva", "", "Fiji"},
    {"Montego Bay", "", "Jamaica"}, {"Belize City", "", "Belize"},  {"Bridgetown", "", "Barbados"},
    {"Cozumel", "Q. Roo", "Mexico"}, {"Cairns", "QLD", "Australia"}, {"Papeete", "", "French Polynesia"},
};
const char* const kFirstNames[] = {"Erica", "George", "Maria", "Tom", "Lena", "Sam", "Priya", "Victor",
                                   "Ruth", "Hector", "Nina", "Paul", "Grace", "Omar", "Julia", "Frank",
                                   "Ines", "Carl", "Daisy", "Ken"};
const char* const kLastNames[] = {"Norman", "Reyes", "Okafor", "Lindqvist", "Marsh", "Tanaka", "Bishop",
                                  "Costa", "Hale", "Ivers", "Kowalski", "Duarte", "Moreau", "Banks",
                                  "Whitfield", "Nakamura", "Ferris", "Quinn", "Sandoval", "Young"};

// What the order writer needs of each customer: its key, whether it may receive orders, and the
// tax rate copied onto each of its orders. custNo is a double to match the FLOAT column.
struct Customer {
    double custNo;
    bool hasOrders;
    double taxRate;
};

std::vector<Customer> WriteCustomers(Database& db, Dice& dice)
{
    Rows rows;
    std::vector<Customer> customers;
    // Numbers start at 1221 and grow by 3 to 17 per customer, so they stay unique and ascending
    // and serve as the primary key; the first customer is always 1221.
    int custNo = 1221;
    for (int i = 0; i < 60; ++i) {
        QString company;
        // Customers 0, 9, 18, 27, 36, 45 and 54 take the seven kCompanyA names in order; the rest
        // combine two word lists. For i = 1 that is kFirstWords[7] and kSecondWords[3], "Sunset
        // Scuba". Customers i and i + 20 share the first word, but the i / 20 term moves the
        // second word on by one, so the composed names do not repeat.
        if (i % 9 == 0 && i / 9 < int(std::size(kCompanyA)))
            company = S(kCompanyA[i / 9]);
        else
            company = S(kFirstWords[(i * 7) % 20]) + QLatin1Char(' ') + S(kSecondWords[(i * 3 + i / 20) % 10]);
        // From here on the fields draw from the dice in statement order, which fixes the number
        // each field receives; reordering them changes every later row and table.
        const Place& place = dice.Of(kPlaces);
        QString addr1 = QString::number(dice.Between(1, 9999)) + QLatin1Char(' ') + S(dice.Of(kStreets));
        QString addr2 = dice.Chance(25) ? QStringLiteral("Suite %1").arg(dice.Between(100, 450)) : QString();
        // Customer 3 gets a P.O. box, but the Chance(25) and any suite draw above still happen,
        // keeping the sequence aligned for the customers after it.
        if (i == 3)
            addr2 = QStringLiteral("P.O. Box %1").arg(dice.Between(100, 9999));
        // Only US customers get a five-digit zip and a tax rate; the others leave Zip empty and
        // use rate 0.
        const bool us = QLatin1String(place.country) == QLatin1String("US");
        QString zip = us ? QStringLiteral("%1").arg(dice.Between(10000, 99999)) : QString();
        // The second number is zero-padded to four digits, so a draw of 42 gives a phone such as
        // 305-555-0042.
        QString phone = QStringLiteral("%1-555-%2").arg(dice.Between(201, 989)).arg(dice.Between(100, 9999), 4, 10, QLatin1Char('0'));
        QString fax = dice.Chance(80) ? QStringLiteral("%1-555-%2").arg(dice.Between(201, 989)).arg(dice.Between(100, 9999), 4, 10, QLatin1Char('0')) : QString();
        // Two of the seven rates are 0, so a US customer can still be untaxed.
        static const double rates[] = {0.0, 0.0, 4.5, 6.0, 7.25, 8.25, 8.5};
        double taxRate = us ? dice.Of(rates) : 0.0;
        QString contact = S(dice.Of(kFirstNames)) + QLatin1Char(' ') + S(dice.Of(kLastNames));
        QDateTime lastInvoice = Day(dice, 1993, 1995);
        // Day yields midnight; this gives the invoice an hour from 8 to 17 and a minute, with
        // seconds at zero.
        lastInvoice.setTime(QTime(dice.Between(8, 17), dice.Between(0, 59), 0));
        // Every seventh customer (and the ones in between the groups of A) has never ordered.
        const bool hasOrders = i % 7 != 5;
        // Values follow the column order of the Insert call below, and an empty Addr2 or FAX
        // becomes a null QVariant rather than an empty string. The order flag above is false for i
        // = 5, 12, 19, ... 54, eight customers, who get no orders.
        rows.push_back({double(custNo), company, addr1, addr2.isEmpty() ? QVariant() : QVariant(addr2),
                        S(place.city), QString::fromUtf8(place.state), zip, S(place.country), phone,
                        fax.isEmpty() ? QVariant() : QVariant(fax), taxRate, contact, lastInvoice});
        customers.push_back({double(custNo), hasOrders, taxRate});
        custNo += dice.Between(3, 17);
    }
    // CustNo is the primary key; the ByCompany index and the 60 rows follow, and each row's
    // element order must match the column list passed to Insert.
    db.CreateTable(QStringLiteral("CUSTOMER"),
                   {{S("CustNo"), S("FLOAT")},
                    {S("Company"), S("VARCHAR(30)")},
                    {S("Addr1"), S("VARCHAR(30)")},
                    {S("Addr2"), S("VARCHAR(30)")},
                    {S("City"), S("VARCHAR(15)")},
                    {S("State"), S("VARCHAR(20)")},
                    {S("Zip"), S("VARCHAR(10)")},
                    {S("Country"), S("VARCHAR(20)")},
                    {S("Phone"), S("VARCHAR(15)")},
                    {S("FAX"), S("VARCHAR(15)")},
                    {S("TaxRate"), S("FLOAT")},
                    {S("Contact"), S("VARCHAR(20)")},
                    {S("LastInvoiceDate"), S("DATETIME")}},
                   {S("CustNo")});
    db.CreateIndex(S("ByCompany"), S("CUSTOMER"), {S("Company")});
    db.Insert(S("CUSTOMER"),
              {S("CustNo"), S("Company"), S("Addr1"), S("Addr2"), S("City"), S("State"), S("Zip"), S("Country"),
               S("Phone"), S("FAX"), S("TaxRate"), S("Contact"), S("LastInvoiceDate")},
              rows);
    return customers;
}

// --- Employees -----------------------------------------------------------------------------

std::vector<int> WriteEmployees(Database& db, Dice& dice)
{
    Rows rows;
    std::vector<int> numbers;
    // Employee numbers start at 2 and rise by 1 to 5, giving 40 unique keys; the returned list is
    // what orders draw their EmpNo from.
    int empNo = 2;
    for (int i = 0; i < 40; ++i) {
        // The first sixteen joined before 1990, the rest from 1990 on.
        QDateTime hired = i < 16 ? Day(dice, 1982, 1989) : Day(dice, 1990, 1996);
        // Whole dollars from 22000 to 118000 plus a quarter step of 0, .25, .50 or .75, which fits
        // the CURRENCY column.
        double salary = dice.Between(22000, 118000) + dice.Between(0, 3) * 0.25;
        // Names come from the index, not the dice: last name kLastNames[(3i) % 20], first name
        // kFirstNames[(7i + 3) % 20]. Employees i and i + 20 get the same pair, so the second
        // twenty get "son" appended: i = 1 is Nina Lindqvist, i = 21 Nina Lindqvistson. The
        // extension is a three-digit number stored as text.
        rows.push_back({empNo, S(kLastNames[(i * 3) % 20]) + (i >= 20 ? S("son") : QString()),
                        S(kFirstNames[(i * 7 + 3) % 20]), QString::number(dice.Between(100, 999)), hired, salary});
        numbers.push_back(empNo);
        empNo += dice.Between(1, 5);
    }
    db.CreateTable(S("EMPLOYEE"),
                   {{S("EmpNo"), S("INTEGER")},
                    {S("LastName"), S("VARCHAR(20)")},
                    {S("FirstName"), S("VARCHAR(15)")},
                    {S("PhoneExt"), S("VARCHAR(4)")},
                    {S("HireDate"), S("DATETIME")},
                    {S("Salary"), S("CURRENCY")}},
                   {S("EmpNo")});
    db.CreateIndex(S("ByName"), S("EMPLOYEE"), {S("LastName"), S("FirstName")});
    db.Insert(S("EMPLOYEE"), {S("EmpNo"), S("LastName"), S("FirstName"), S("PhoneExt"), S("HireDate"), S("Salary")},
              rows);
    return numbers;
}

// --- Orders and items ----------------------------------------------------------------------

double PartPrice(int partNo)
{
    // The price depends on the part number alone, so a part costs the same in every order: 5.00
    // plus 0..249 dollars plus a quarter step. For part 901, 901 * 37 % 250 = 87 and 901 * 13 % 4
    // = 1, giving 92.25.
    return 5.0 + double((partNo * 37) % 250) + ((partNo * 13) % 4) * 0.25;
}

// Needs at least one buyer and one employee, since both are picked with Between(0, size - 1).
void WriteOrders(Database& db, Dice& dice, const std::vector<Customer>& customers, const std::vector<int>& employees)
{
    const char* const terms[] = {"Net 30", "Net 60", "FOB", "COD", "Prepay"};
    const char* const methods[] = {"Credit", "Check", "Cash", "AmEx", "Visa", "MC"};
    const char* const ships[] = {"UPS", "FedEx", "DHL", "US Mail", "Emery"};
    // Numbers of the customers that may order, in customer order.
    std::vector<double> buyers;
    for (const Customer& c : customers)
        if (c.hasOrders)
            buyers.push_back(c.custNo);
    Rows orders;
    Rows items;
    int orderNo = 1003;
    for (int i = 0; i < 320; ++i) {
        // Every buyer orders at least once; the rest go to buyers at random.
        const Customer* customer = nullptr;
        // With 60 customers and 8 non-buyers there are 52 buyers: orders 0..51 take them in turn,
        // so each orders at least once, and later orders draw a buyer at random.
        double custNo = i < int(buyers.size()) ? buyers[size_t(i)] : buyers[size_t(dice.Between(0, int(buyers.size()) - 1))];
        // The lookup reaches the customer's tax rate; custNo comes from buyers, which holds whole
        // numbers stored exactly as doubles, so == finds a match and the pointer is not left null.
        for (const Customer& c : customers)
            if (c.custNo == custNo)
                customer = &c;
        QDateTime sale = Day(dice, 1988, 1995);
        // Ships 1 to 20 days after the sale.
        QDateTime ship = sale.addDays(dice.Between(1, 20));
        // A few orders have no items yet.
        const int itemCount = i % 37 == 11 ? 0 : dice.Between(3, 16);
        // Orders with i % 37 == 11 (11, 48, ... 307, nine in all) get no items and skip the
        // Between(3, 16) draw, so the sequence after them differs from one with a drawn count.
        // Item numbers restart at 1 in each order.
        double total = 0;
        for (int k = 1; k <= itemCount; ++k) {
            // Parts range over 900..13000 and may repeat within an order, since ITEMS is keyed by
            // order and item number.
            int partNo = dice.Between(900, 13000);
            int qty = dice.Between(1, 20);
            static const double discounts[] = {0, 0, 0, 5, 10, 15, 25, 50};
            double discount = dice.Of(discounts);
            // Each line is rounded to cents before it is added: qty 2 of part 901 at 10% discount
            // gives 2 * 92.25 * 90 = 16605, divided by 100 is 166.05.
            total += std::round(qty * PartPrice(partNo) * (100 - discount)) / 100;
            items.push_back({double(orderNo), double(k), double(partNo), qty, discount});
        }
        // Rounds the sum again so ItemsTotal keeps two decimals after the double additions.
        total = std::round(total * 100) / 100;
        // Whole dollars from 0 to 120 plus an optional half dollar.
        double freight = dice.Between(0, 120) + 0.5 * dice.Between(0, 1);
        bool paid = dice.Chance(70);
        // The total with the customer's tax, rounded to cents: 166.05 at 8.25% gives round(166.05
        // * 108.25) = 17975, that is 179.75.
        double taxed = std::round(total * (100 + customer->taxRate)) / 100;
        // A braced list is evaluated left to right, so the employee, carrier, PO, terms and method
        // draws happen in that order. AmountPaid is the taxed total plus freight for the 70% that
        // are paid and 0 otherwise; TaxRate copies the customer's.
        orders.push_back({double(orderNo), custNo, sale, ship, employees[size_t(dice.Between(0, int(employees.size()) - 1))],
                          S(dice.Of(ships)), QStringLiteral("PO-%1").arg(dice.Between(1000, 99999)), S(dice.Of(terms)),
                          S(dice.Of(methods)), total, customer->taxRate, freight, paid ? taxed + freight : 0.0});
        // Order numbers start at 1003 and rise by 1 to 3, so OrderNo stays unique.
        orderNo += dice.Between(1, 3);
    }
    db.CreateTable(S("ORDERS"),
                   {{S("OrderNo"), S("FLOAT")},
                    {S("CustNo"), S("FLOAT")},
                    {S("SaleDate"), S("DATETIME")},
                    {S("ShipDate"), S("DATETIME")},
                    {S("EmpNo"), S("INTEGER")},
                    {S("ShipVIA"), S("VARCHAR(7)")},
                    {S("PO"), S("VARCHAR(15)")},
                    {S("Terms"), S("VARCHAR(6)")},
                    {S("PaymentMethod"), S("VARCHAR(7)")},
                    {S("ItemsTotal"), S("CURRENCY")},
                    {S("TaxRate"), S("FLOAT")},
                    {S("Freight"), S("CURRENCY")},
                    {S("AmountPaid"), S("CURRENCY")}},
                   {S("OrderNo")});
    db.CreateIndex(S("ByCustNo"), S("ORDERS"), {S("CustNo")});
    db.Insert(S("ORDERS"),
              {S("OrderNo"), S("CustNo"), S("SaleDate"), S("ShipDate"), S("EmpNo"), S("ShipVIA"), S("PO"), S("Terms"),
               S("PaymentMethod"), S("ItemsTotal"), S("TaxRate"), S("Freight"), S("AmountPaid")},
              orders);
    // ITEMS is keyed by OrderNo then ItemNo and gets no index of its own.
    db.CreateTable(S("ITEMS"),
                   {{S("OrderNo"), S("FLOAT")},
                    {S("ItemNo"), S("FLOAT")},
                    {S("PartNo"), S("FLOAT")},
                    {S("Qty"), S("INTEGER")},
                    {S("Discount"), S("FLOAT")}},
                   {S("OrderNo"), S("ItemNo")});
    db.Insert(S("ITEMS"), {S("OrderNo"), S("ItemNo"), S("PartNo"), S("Qty"), S("Discount")}, items);
}

// --- Fish ----------------------------------------------------------------------------------

struct Fish {
    const char* category;
    const char* common;
    const char* species;
    int lengthCm;
    const char* habitat;
};

const Fish kFish[] = {
    {"Triggerfish", "Clown Triggerfish", "Balistoides conspicillum", 50, "outer reef slopes of the Indo-Pacific"},
    {"Snapper", "Red Emperor", "Lutjanus sebae", 60, "coral and rocky reefs of the Indo-West Pacific"},
    {"Wrasse", "Giant Maori Wrasse", "Cheilinus undulatus", 229, "steep outer reef walls and channels"},
    {"Angelfish", "Queen Angelfish", "Holacanthus ciliaris", 45, "reefs of the western Atlantic"},
    {"Grouper", "Lunartail Rockcod", "Variola louti", 80, "clear lagoons and seaward reefs"},
    {"Scorpionfish", "Red Lionfish", "Pterois volitans", 38, "reefs and rocky crevices"},
    {"Butterflyfish", "Ornate Butterflyfish", "Chaetodon ornatissimus", 19, "coral-rich lagoons"},
    {"Moorish Idol", "Moorish Idol", "Zanclus cornutus", 22, "lagoons and reef flats"},
    {"Snapper", "Yellowtail Snapper", "Ocyurus chrysurus", 86, "reefs and seagrass beds of the western Atlantic"},
    {"Grouper", "Nassau Grouper", "Epinephelus striatus", 122, "caves and ledges of Caribbean reefs"},
    {"Barracuda", "Great Barracuda", "Sphyraena barracuda", 200, "open water above reefs"},
    {"Angelfish", "French Angelfish", "Pomacanthus paru", 41, "shallow reefs of the western Atlantic"},
    {"Tuna", "Yellowfin Tuna", "Thunnus albacares", 239, "the open ocean"},
    {"Ray", "Spotted Eagle Ray", "Aetobatus narinari", 330, "bays and reefs in warm waters"},
    {"Surgeonfish", "Blue Tang", "Acanthurus coeruleus", 39, "reefs and rocky areas"},
    {"Triggerfish", "Queen Triggerfish", "Balistes vetula", 60, "reefs with sandy patches"},
    {"Wrasse", "Hogfish", "Lachnolaimus maximus", 91, "open sandy bottoms near reefs"},
    {"Spadefish", "Atlantic Spadefish", "Chaetodipterus faber", 91, "wrecks and pilings"},
    {"Wrasse", "Bluehead Wrasse", "Thalassoma bifasciatum", 25, "reefs and seagrass beds"},
    {"Grunt", "Porkfish", "Anisotremus virginicus", 40, "rocky and coral reefs"},
    {"Snapper", "Dog Snapper", "Lutjanus jocu", 128, "reefs and mangrove shores"},
    {"Grouper", "Coney", "Cephalopholis fulva", 41, "clear-water coral reefs"},
    {"Damselfish", "Sergeant Major", "Abudefduf saxatilis", 23, "shallow reefs and harbours"},
    {"Moray", "Spotted Moray", "Gymnothorax moringa", 120, "crevices of shallow reefs"},
    {"Butterflyfish", "Longnose Butterflyfish", "Forcipiger flavissimus", 22, "exposed seaward reefs"},
};

// The loop index is both the row position and the picture index, so FishPicture receives 0..24,
// one per kFish entry.
void WriteBiolife(Database& db, Dice& dice)
{
    Rows rows;
    for (int i = 0; i < int(std::size(kFish)); ++i) {
        const Fish& f = kFish[i];
        // Inches to two decimals: 50 cm / 2.54 = 19.685..., times 100 rounds to 1969, stored as
        // 19.69.
        const double inches = std::round(f.lengthCm / 2.54 * 100) / 100;
        // The two-string arg fills %1 and %2, then the int arg fills %3, the lowest placeholder
        // left.
        QString notes = QStringLiteral("The %1 lives in %2. Adults reach about %3 cm.")
                            .arg(S(f.common), S(f.habitat))
                            .arg(f.lengthCm);
        // 60% of notes get a second line, and the inner 50% draw happens only then, so the number
        // of draws per fish varies.
        if (dice.Chance(60))
            notes += QStringLiteral("\nDivers see it most often %1.")
                         .arg(dice.Chance(50) ? S("in the early morning") : S("at dusk, when it hunts"));
        // Species numbers run 90020, 90030, ... by position in kFish, so inserting a fish
        // renumbers all after it.
        rows.push_back({double(90020 + 10 * i), S(f.category), S(f.common), S(f.species), double(f.lengthCm), inches,
                        notes, FishPicture(i)});
    }
    db.CreateTable(S("BIOLIFE"),
                   {{S("Species No"), S("FLOAT")},
                    {S("Category"), S("VARCHAR(15)")},
                    {S("Common_Name"), S("VARCHAR(30)")},
                    {S("Species Name"), S("VARCHAR(40)")},
                    {S("Length (cm)"), S("FLOAT")},
                    {S("Length_In"), S("FLOAT")},
                    {S("Notes"), S("MEMO")},
                    {S("Graphic"), S("GRAPHIC")}},
                   {S("Species No")});
    db.Insert(S("BIOLIFE"),
              {S("Species No"), S("Category"), S("Common_Name"), S("Species Name"), S("Length (cm)"), S("Length_In"),
               S("Notes"), S("Graphic")},
              rows);
}

// --- Countries (area in square kilometres, population around 2021) ------------------------

struct Country {
    const char* name;
    const char* capital;
    const char* continent;
    double area;
    double population;
};

const Country kCountries[] = {
    {"Argentina", "Buenos Aires", "South America", 2780400, 45810000},
    {"Australia", "Canberra", "Oceania", 7692024, 25690000},
    {"Brazil", "Brasília", "South America", 8515767, 214300000},
    {"Canada", "Ottawa", "North America", 9984670, 38250000},
    {"Chile", "Santiago", "South America", 756102, 19490000},
    {"Egypt", "Cairo", "Africa", 1002450, 109300000},
    {"France", "Paris", "Europe", 643801, 67750000},
    {"Germany", "Berlin", "Europe", 357588, 83200000},
    {"India", "New Delhi", "Asia", 3287263, 1408000000},
    {"Italy", "Rome", "Europe", 301340, 59110000},
    {"Japan", "Tokyo", "Asia", 377975, 125700000},
    {"Kenya", "Nairobi", "Africa", 580367, 53010000},
    {"Mexico", "Mexico City", "North America", 1964375, 126700000},
    {"New Zealand", "Wellington", "Oceania", 268021, 5123000},
    {"Nigeria", "Abuja", "Africa", 923768, 213400000},
    {"Norway", "Oslo", "Europe", 385207, 5408000},
    {"Peru", "Lima", "South America", 1285216, 33720000},
    {"Spain", "Madrid", "Europe", 505990, 47420000},
    {"United States", "Washington", "North America", 9833520, 331900000},
    {"Venezuela", "Caracas", "South America", 916445, 28200000},
};

void WriteCountries(Database& db)
{
    Rows rows;
    // No dice here: the rows are the table as listed, and Name is the primary key, so names must
    // be unique.
    for (const Country& c : kCountries)
        rows.push_back({S(c.name), S(c.capital), S(c.continent), c.area, c.population});
    db.CreateTable(S("COUNTRY"),
                   {{S("Name"), S("VARCHAR(24)")},
                    {S("Capital"), S("VARCHAR(24)")},
                    {S("Continent"), S("VARCHAR(24)")},
                    {S("Area"), S("FLOAT")},
                    {S("Population"), S("FLOAT")}},
                   {S("Name")});
    db.Insert(S("COUNTRY"), {S("Name"), S("Capital"), S("Continent"), S("Area"), S("Population")}, rows);
}

}  // namespace

// All six tables are written between one Begin and one Commit.
void WriteDemoDatabase(Database& db)
{
    // The fixed seed makes the output repeatable; changing it, or the number of draws before a
    // table, changes that table's rows.
    Dice dice(19950714u);
    db.Begin();
    std::vector<Customer> customers = WriteCustomers(db, dice);
    std::vector<int> employees = WriteEmployees(db, dice);
    // Orders need the customer and employee lists, so they come after both writers.
    WriteOrders(db, dice, customers, employees);
    // BIOLIFE draws continue after the orders, so changing the order writer's draws also changes
    // the fish notes.
    WriteBiolife(db, dice);
    WriteCountries(db);
    db.Commit();
}

}  // namespace vp::demo
