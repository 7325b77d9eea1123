// Replays a fuzz target's seed corpus with any compiler, so that every test run reads the inputs
// the fuzzer starts from and every regression case kept from a finding, then feeds the target
// deterministic mutations of those files: bits flipped, bytes cut, inserted, overwritten with
// boundary values, runs duplicated, files spliced together and truncated at every length near
// their ends.
//
//   <target>_fuzz_driver CORPUS_FOLDER [MUTATIONS]
//   <target>_fuzz_driver FILE...
//
// Given files, it reads only those: a crash file of the real fuzzer replayed with the normal
// compiler. The target aborts on a finding; the driver itself only fails when it has nothing to
// read, since an empty corpus would let a broken path pass silently.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int g_runs = 0;

void Run(const QByteArray& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
    ++g_runs;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return file.readAll();
}

QByteArray Mutate(const std::vector<QByteArray>& seeds, std::mt19937& random)
{
    // Values that sit on the edges of the fields our formats carry: counts, offsets, lengths.
    static const char kBoundaries[][4] = {
        {0, 0, 0, 0}, {'\xff', '\xff', '\xff', '\xff'}, {'\xff', '\xff', '\xff', '\x7f'},
        {0, 0, 0, '\x80'}, {1, 0, 0, 0}, {'\x7c', 0, 0, 0}, {'\x80', 0, 0, 0},
    };
    auto below = [&](qsizetype n) { return n <= 0 ? qsizetype(0) : qsizetype(random() % uint32_t(n)); };
    QByteArray out = seeds[random() % seeds.size()];
    const int steps = 1 + int(random() % 4);
    for (int s = 0; s < steps; ++s) {
        const qsizetype at = below(out.size());
        switch (random() % 7) {
        case 0:  // flip a bit
            if (!out.isEmpty())
                out[at] = char(out[at] ^ char(1 << (random() % 8)));
            break;
        case 1:  // cut a run
            out.remove(at, std::min<qsizetype>(1 + below(16), out.size() - at));
            break;
        case 2:  // insert random bytes
            for (int i = 0, n = 1 + int(random() % 8); i < n; ++i)
                out.insert(std::min(at, out.size()), char(random()));
            break;
        case 3: {  // overwrite with a boundary value
            const char* value = kBoundaries[random() % std::size(kBoundaries)];
            for (int i = 0; i < 4 && at + i < out.size(); ++i)
                out[at + i] = value[i];
            break;
        }
        case 4:  // duplicate a run
            if (!out.isEmpty())
                out.insert(at, out.mid(at, 1 + below(64)));
            break;
        case 5: {  // splice in a piece of another seed
            const QByteArray& other = seeds[random() % seeds.size()];
            const qsizetype from = below(other.size());
            out.insert(std::min(at, out.size()), other.mid(from, 1 + below(256)));
            break;
        }
        default:  // truncate
            out.truncate(at);
            break;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER [MUTATIONS] | FILE...\n", argv[0]);
        return 2;
    }
    const QString first = QString::fromLocal8Bit(argv[1]);
    if (!QFileInfo(first).isDir()) {
        for (int i = 1; i < argc; ++i)
            Run(ReadFile(QString::fromLocal8Bit(argv[i])));
        std::printf("%d inputs read\n", g_runs);
        return 0;
    }

#ifdef VELLUM_SANITIZED
    int mutations = 300;  // sanitizers slow each input about tenfold
#else
    int mutations = 3000;
#endif
    if (argc > 2)
        mutations = std::max(0, QByteArray(argv[2]).toInt());

    const QDir dir(first);
    std::vector<QByteArray> seeds;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        seeds.push_back(ReadFile(dir.filePath(name)));
    if (seeds.empty()) {
        std::fprintf(stderr, "the corpus %s is empty\n", qPrintable(first));
        return 1;
    }
    for (const QByteArray& seed : seeds) {
        Run(seed);
        // The ends of a file hold what its readers check last (trailers, the final partial
        // code byte): every cut within its last 16 bytes, and the empty input.
        for (qsizetype cut = 1; cut <= std::min<qsizetype>(16, seed.size()); ++cut)
            Run(seed.left(seed.size() - cut));
    }
    std::mt19937 random(0x76656c6c);
    for (int i = 0; i < mutations; ++i)
        Run(Mutate(seeds, random));
    std::printf("%d inputs read\n", g_runs);
    return 0;
}
