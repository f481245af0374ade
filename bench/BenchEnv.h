#pragma once
// A benchmark's program folder lives for the whole run and its database can take gigabytes,
// so the folder is removed when the run ends, even though the environment itself is kept
// open until then.
class TestEnv;
TestEnv *newBenchEnv();
