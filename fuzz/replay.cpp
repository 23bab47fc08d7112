// Runs a fuzz target over saved inputs without libFuzzer, so that any compiler's test build
// replays the seed corpus and every input that once found a fault. Arguments: files, or folders
// whose files (at any depth) are run in name order.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char *argv[]) {
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        if (!QFileInfo::exists(path)) {
            std::printf("%s: nothing saved there yet\n", qPrintable(path));
            continue;
        }
        if (!QFileInfo(path).isDir()) {
            files.append(path);
            continue;
        }
        QStringList inFolder;
        QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            inFolder.append(it.next());
        inFolder.sort();
        files += inFolder;
    }
    for (const QString &path : std::as_const(files)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray input = file.readAll();
        std::printf("%s (%lld bytes)\n", qPrintable(path), static_cast<long long>(input.size()));
        std::fflush(stdout); // the last name shown is the input that failed
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.constData()),
                               static_cast<std::size_t>(input.size()));
    }
    std::printf("%lld inputs, every property held\n", static_cast<long long>(files.size()));
    return files.isEmpty() ? 1 : 0;
}
