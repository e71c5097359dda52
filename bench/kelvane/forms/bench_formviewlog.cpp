// Opens the log viewer on a 50 MB log, as a long session with a device
// connected leaves it, and on a small one. The viewer must open in well
// under 100 ms whatever the file's size.
#include "bench/support/widgetbenchmain.h"
#include "kelvane/forms/formviewlog.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{
// A log of about `bytes` bytes of typical lines in a temporary folder.
class LogFile
{
public:
    explicit LogFile(qint64 bytes) : m_path(m_folder.filePath(QStringLiteral("voxtrel.log")))
    {
        const QByteArray line("10-05-2024 12:00:00.000 [140211] Limiter level -12.5 channel 33 \n");
        QByteArray block;
        while (block.size() < 1024 * 1024)
            block += line;
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        for (qint64 written = 0; written < bytes; written += block.size())
            file.write(block);
    }
    const QString& path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
};

void BM_OpenViewer(benchmark::State& state)
{
    const LogFile log(state.range(0) * 1024 * 1024);
    for (auto _ : state) {
        FormViewLog viewer(log.path());
        benchmark::DoNotOptimize(viewer.form());
    }
}
BENCHMARK(BM_OpenViewer)->Arg(1)->Arg(50)->ArgName("MiB")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
