// A store writer killed with SIGKILL in the middle of a transaction, as a crash or a power cut leaves it.
#pragma once

#include <csignal>
#include <string>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

// A child process changes every value of the store's file with SQLite itself in one large transaction, so that
// changed pages spill into the file before the commit, and is killed once they have: the file is left
// half-written, with a hot journal beside it. False when the child could not get that far.
inline bool KillWriterMidTransaction(const std::string &File)
{
    int ready[2];
    if (pipe(ready) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const char *sql = "PRAGMA journal_mode = PERSIST; PRAGMA cache_size = 2; BEGIN IMMEDIATE;"
                          "UPDATE vals SET data = 'half-written ' || data;"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                          " INSERT INTO keys(parent, name) SELECT 0, 'junk' || i || hex(randomblob(50)) FROM n;";
        const char byte = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 'y' : 'n';
        (void)!write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    const bool gotByte = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return gotByte && byte == 'y';
}
