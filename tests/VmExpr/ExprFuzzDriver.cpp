// Runs the fuzz target's body over a fixed, generated set of inputs: hostile shapes (deep
// nesting, unbalanced quotes and brackets, very long text) and deterministic mutations of
// ordinary expressions. Used by CTest with the normal compiler; see ExprFuzz.cpp for libFuzzer.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdio>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const QByteArray& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}

QByteArray Repeat(const char* piece, int count) { return QByteArray(piece).repeated(count); }

}  // namespace

int main()
{
    const QList<QByteArray> seeds = {
        "", "1 + 2 * 3", "(1 = 1) and (2 = 2)", "IF(Qty > 1, 'many', 'one')", "SUM(Qty) + COUNT",
        "T.Name + [T.Price]", "not (Qty < 2)", "DIV(Qty, 0.4)", "COPY('abcdef', 2, 3)",
        "FORMATNUMERIC('#,##0.00;(0);''zero''', Price)", "3 - -2 - 1E-5", "[Memo] + X + T2",
        "MAX(Price) - MIN(Name)", "AVERAGE(Qty) / 0", "'it''s' + PRETTY(UPPER('x'))", "-(-(-1))",
        "a - [Net-Price]", "TYPEOF(1 / 0)", "Qty * Qty * Qty * 2147483647", "1E308 * Price",
    };
    int runs = 0;

    // Hostile shapes, each at a few sizes up to about 200 000 characters.
#ifdef VELLUM_SANITIZED
    const int largest = 20000;  // sanitizers slow each input about tenfold
#else
    const int largest = 200000;
#endif
    for (int n : {10, 300, 5000, largest}) {
        const QList<QByteArray> shapes = {
            Repeat("(", n) + "1" + Repeat(")", n),
            Repeat("(", n),
            Repeat(")", n),
            Repeat("1+", n) + "1",
            Repeat("1-", n) + "1",
            Repeat("2/", n) + "2",
            Repeat("- ", n) + "1",
            Repeat("not ", n) + "TRUE",
            Repeat("IF(TRUE,", n) + "1" + Repeat(",0)", n),
            Repeat("SUM(", n) + "1" + Repeat(")", n),
            "SUM(" + Repeat("1,", n) + "1)",
            Repeat("'", n),
            "'" + Repeat("x", n),
            Repeat("[", n) + "x",
            "[" + Repeat("]", n),
            Repeat("1 or ", n) + "1",
            Repeat("1 and ", n) + "1",
            Repeat("9", n),
            Repeat("1E", n),
            Repeat(" ", n),
            Repeat("X + ", n) + "X",
            Repeat("a.", n) + "b",
            Repeat("<>", n),
        };
        for (const QByteArray& shape : shapes) {
            Run(shape);
            ++runs;
        }
    }

    // Deterministic mutations: flip, insert, delete and splice bytes of the seeds.
    std::mt19937 random(20261215);
    const QByteArray alphabet = "()[]',.+-*/<>= andorntANDORNOT0123456789eE#\"\\\x00\xff\xc3\xa9";
#ifdef VELLUM_SANITIZED
    constexpr int kMutations = 4000;  // sanitizers slow each input about tenfold
#else
    constexpr int kMutations = 20000;
#endif
    for (int i = 0; i < kMutations; ++i) {
        QByteArray s = seeds[int(random() % seeds.size())];
        int edits = 1 + int(random() % 8);
        for (int k = 0; k < edits; ++k) {
            int at = s.isEmpty() ? 0 : int(random() % (s.size() + 1));
            switch (random() % 4) {
            case 0:
                s.insert(at, alphabet[int(random() % alphabet.size())]);
                break;
            case 1:
                if (!s.isEmpty() && at < s.size())
                    s.remove(at, 1 + int(random() % 3));
                break;
            case 2:
                if (!s.isEmpty() && at < s.size())
                    s[at] = char(random() % 256);
                break;
            default:
                s.insert(at, seeds[int(random() % seeds.size())]);
                break;
            }
        }
        Run(s);
        ++runs;
    }
    std::printf("%d inputs compiled and evaluated\n", runs);
    return 0;
}
