// The link check: every web address asked for with Qt Network, every local file looked for, without ever
// blocking the event loop.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QObject>

#include "bookmarks/uLinkCheckTargets.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

enum class TLinkState
{
    Broken,      // an error status (404, 410, 500 ...) or a local file that is not there
    Moved,       // redirected to another address that answers
    Unreachable, // no answer: refused, unknown host, timed out
    Fine,
};

// "broken", "moved", "unreachable", "fine".
const char *LinkStateName(TLinkState State);

struct TLinkCheckResult
{
    std::size_t Index = 0; // the target's position in the list given to Start
    TLinkState State = TLinkState::Fine;
    int Status = 0;       // the HTTP status of the last answer, 0 without one
    std::string FinalURL; // where the redirects ended, for a moved link
    std::string Detail;   // "200 OK", "301 to https://…", "Connection refused", "file not found" ...
};

class TLinkChecker : public QObject
{
public:
    explicit TLinkChecker(QObject *Parent = nullptr);
    ~TLinkChecker() override;

    // How long one request may go without an answer, and how many run at once, in all and per host.
    int TimeoutMs = 15000;
    std::size_t MaxParallel = 6;
    std::size_t MaxPerHost = 2;

    // Starts checking the targets; results arrive through OnResult as the event loop turns. A web address is
    // asked for with HEAD, and with GET when HEAD is refused (405, 501); redirects are followed.
    void Start(std::vector<TCheckTarget> Targets);
    // Stops at once: every request under way is aborted, none is started, OnFinished(true) is raised.
    void Cancel();

    bool Running() const
    {
        return FRunning;
    }

    std::size_t DoneCount() const
    {
        return FDone;
    }

    const std::vector<TCheckTarget> &Targets() const
    {
        return FTargets;
    }

    std::function<void(const TLinkCheckResult &Result)> OnResult;
    std::function<void(bool Cancelled)> OnFinished;

private:
    struct TRequest;

    void Dispatch();
    void CheckLocalFiles();
    void Send(TRequest &Request, bool Get);
    void Answered(TRequest &Request);
    void Finish(TRequest &Request, TLinkCheckResult Result);
    void Report(TLinkCheckResult Result);

    QNetworkAccessManager *FManager;
    std::vector<TCheckTarget> FTargets;
    std::deque<std::size_t> FLocal;
    // Web targets waiting, by host, and the hosts in the order they first had one waiting.
    std::map<std::string, std::deque<std::size_t>> FWaiting;
    std::map<std::string, std::size_t> FActivePerHost;
    std::vector<std::unique_ptr<TRequest>> FActive;
    std::size_t FDone = 0;
    bool FRunning = false;
    bool FLocalScheduled = false;
};
