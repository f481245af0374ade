#pragma once
// A benchmark's program folder lives for the whole run and its database can take gigabytes,
// so the folder is removed when the run ends, even though the environment itself is kept
// open until then.
class TestEnv;
// The application every benchmark needs (widgets included), made once.
void ensureBenchApplication();
// A new environment (after the application), its folder removed at exit.
TestEnv *newBenchEnv();
// Removes a folder a benchmark keeps for the whole run when the run ends.
class QString;
void removeAtExit(const QString &folder);
