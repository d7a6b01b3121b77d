#pragma once

// What the benchmark programs share: test folders, the baselines and the figures.

#include <QByteArray>
#include <QString>

#include <vector>

namespace bench {

// A folder of `count` empty files with mixed extensions; one in `japaneseEvery` has a Japanese
// name, one in fifty is hidden.
void fillFolder(const QString &folder, int count, int japaneseEvery = 10);
// Makes the folder count as changed a moment ago.
void touchFolder(const QString &folder);
// `LC_ALL=C.UTF-8 ls -1 FOLDER > /dev/null`, in milliseconds.
double timeLs(const QString &folder);
double median(std::vector<double> values);
// The process's peak resident memory so far (VmHWM), in megabytes.
double peakMb();
// The process's resident memory now (VmRSS), in megabytes; -1 where the system does not tell.
double residentMb();
// Starts the peak (VmHWM) anew from the resident memory now; false where the system cannot.
bool resetPeak();
// Milliseconds since `start` (from nowNs()).
qint64 nowNs();
double msSince(qint64 startNs);
// Writes `bytes` as the whole file; stops the program when it cannot.
void writeFile(const QString &path, const QByteArray &bytes);
// Runs a program (looked up on PATH) to its end; its exit code, or -1.
int spawn(const std::vector<QByteArray> &args);

} // namespace bench
