// The link checker: a queue per host, at most a few requests at once, HEAD then GET, local files in slices.
#include "bookmarks/uLinkChecker.h"

#include <algorithm>
#include <filesystem>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

// Checks web and local targets side by side on the event loop and reports them through OnResult.
// Start sorts the targets into a queue per host and a local queue; Dispatch fills the free slots,
// Send issues a request, Answered judges the reply, and Finish frees the slot, reports and
// dispatches again. Local entries go through CheckLocalFiles in slices. Both paths meet in Report,
// which ends the check when the count of reported targets reaches the list's size, so no target
// may be reported twice or dropped. Callbacks may cancel the check, hence the repeated tests of
// FRunning.
struct TLinkChecker::TRequest
{
    std::size_t Index = 0;
    std::string Host;
    QNetworkReply *Reply = nullptr;
    QTimer *Timer = nullptr;
    bool Get = false;
    bool Redirected = false;
    bool TimedOut = false;
};

namespace
{
// Local files checked in one turn of the event loop: the check is quick, but a tree may hold many.
constexpr std::size_t LocalSlice = 256;

std::string HostKey(const QUrl &Url)
{
    // The scheme's default port is filled in, so an https address without a port and one with :443
    // share a queue, while http on port 80 has its own.
    return (Url.scheme() + "://" + Url.host() + ":" + QString::number(Url.port(Url.scheme() == "https" ? 443 : 80)))
        .toStdString();
}

std::string StatusText(const QNetworkReply &Reply, int Status)
{
    QString reason = Reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return std::to_string(Status) + (reason.isEmpty() ? "" : " " + reason.toStdString());
}
} // namespace

const char *LinkStateName(TLinkState State)
{
    switch (State)
    {
    case TLinkState::Broken:
        return "broken";
    case TLinkState::Moved:
        return "moved";
    case TLinkState::Unreachable:
        return "unreachable";
    case TLinkState::Fine:
        break;
    }
    return "fine";
}

TLinkChecker::TLinkChecker(QObject *Parent)
    : QObject(Parent)
    , FManager(new QNetworkAccessManager(this))
{
}

TLinkChecker::~TLinkChecker()
{
    // Cleared before Cancel, which would otherwise raise OnFinished in an owner that may be half
    // destroyed.
    OnResult = nullptr;
    OnFinished = nullptr;
    Cancel();
}

void TLinkChecker::Start(std::vector<TCheckTarget> Targets)
{
    Cancel();
    FTargets = std::move(Targets);
    FDone = 0;
    FRunning = true;
    for (std::size_t i = 0; i < FTargets.size(); ++i)
    {
        if (FTargets[i].Local)
        {
            FLocal.push_back(i);
            continue;
        }
        QUrl url(QString::fromStdString(FTargets[i].Address));
        if (!url.isValid() || url.host().isEmpty())
        {
            FLocal.push_back(i); // reported as broken in the local slices, without a request
            continue;
        }
        FWaiting[HostKey(url)].push_back(i);
    }
    // Nothing is reported before Start returns: the caller may still be setting up.
    FLocalScheduled = true;
    QTimer::singleShot(0, this, [this] { CheckLocalFiles(); });
    Dispatch();
}

void TLinkChecker::Cancel()
{
    if (!FRunning)
        return;
    FRunning = false;
    for (auto &request : FActive)
    {
        // abort() emits finished; still connected, it would run Answered and Finish, which erases
        // from FActive during this loop.
        request->Reply->disconnect(this);
        request->Reply->abort();
        request->Reply->deleteLater();
        request->Timer->deleteLater();
    }
    FActive.clear();
    FActivePerHost.clear();
    FWaiting.clear();
    FLocal.clear();
    if (OnFinished)
        OnFinished(true);
}

void TLinkChecker::Report(TLinkCheckResult Result)
{
    ++FDone;
    if (OnResult)
        OnResult(Result);
    // The callback may have cancelled the check; then OnFinished has been raised already.
    if (FRunning && FDone == FTargets.size())
    {
        // Goes down before the callback, which then sees Running() as false and can start a new
        // check without this one being reported as cancelled.
        FRunning = false;
        if (OnFinished)
            OnFinished(false);
    }
}

void TLinkChecker::CheckLocalFiles()
{
    FLocalScheduled = false;
    for (std::size_t n = 0; FRunning && n < LocalSlice && !FLocal.empty(); ++n)
    {
        std::size_t index = FLocal.front();
        FLocal.pop_front();
        TLinkCheckResult result;
        result.Index = index;
        const TCheckTarget &target = FTargets[index];
        std::error_code ec;
        if (!target.Local)
        {
            result.State = TLinkState::Broken;
            result.Detail = "not a valid address";
        }
        else if (std::filesystem::exists(target.Address, ec))
            result.Detail = "file found";
        else
        {
            result.State = TLinkState::Broken;
            result.Detail = "file not found";
        }
        Report(std::move(result));
    }
    // A callback that restarted the check has scheduled a slice already; the flag keeps a second
    // one from being queued.
    if (FRunning && !FLocal.empty() && !FLocalScheduled)
    {
        FLocalScheduled = true;
        QTimer::singleShot(0, this, [this] { CheckLocalFiles(); });
    }
}

void TLinkChecker::Dispatch()
{
    // Hosts take turns, so that one large site does not keep the others waiting.
    bool started = true;
    // Each pass gives a host at most one slot. With nothing running, the default limits, and hosts
    // A (5 waiting), B and C (1 each), the first pass starts A, B and C, the second A again, and
    // the third nothing, which ends the loop with four running.
    while (FRunning && started && FActive.size() < MaxParallel)
    {
        started = false;
        for (auto it = FWaiting.begin(); it != FWaiting.end() && FActive.size() < MaxParallel;)
        {
            std::size_t &active = FActivePerHost[it->first];
            if (active >= MaxPerHost)
            {
                ++it;
                continue;
            }
            auto request = std::make_unique<TRequest>();
            request->Index = it->second.front();
            request->Host = it->first;
            it->second.pop_front();
            ++active;
            started = true;
            FActive.push_back(std::move(request));
            Send(*FActive.back(), false);
            it = it->second.empty() ? FWaiting.erase(it) : std::next(it);
        }
    }
}

void TLinkChecker::Send(TRequest &Request, bool Get)
{
    QNetworkRequest asked(QUrl(QString::fromStdString(FTargets[Request.Index].Address)));
    asked.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    asked.setMaximumRedirectsAllowed(10);
    asked.setHeader(QNetworkRequest::UserAgentHeader, "Stravio link check");
    Request.Get = Get;
    Request.TimedOut = false;
    Request.Reply = Get ? FManager->get(asked) : FManager->head(asked);
    // The lambdas hold this pointer, which stays good while FActive grows, since the vector owns
    // each request through unique_ptr.
    TRequest *request = &Request;
    connect(Request.Reply, &QNetworkReply::redirected, this, [request] { request->Redirected = true; });
    connect(Request.Reply, &QNetworkReply::finished, this, [this, request] { Answered(*request); });
    if (Get)
    {
        // The status is all that is wanted: the body is not waited for.
        connect(Request.Reply,
                &QNetworkReply::readyRead,
                this,
                [this, request]
                {
                    if (request->Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                        Answered(*request);
                });
    }
    // The old timer may be the one whose timeout is running now.
    if (Request.Timer)
        Request.Timer->deleteLater();
    Request.Timer = new QTimer(this);
    Request.Timer->setSingleShot(true);
    connect(Request.Timer,
            &QTimer::timeout,
            this,
            [request]
            {
                // Set before abort(), whose finished signal leads into Answered; the request is
                // destroyed on that path, so nothing here may use it afterwards.
                request->TimedOut = true;
                request->Reply->abort();
            });
    Request.Timer->start(TimeoutMs);
}

void TLinkChecker::Answered(TRequest &Request)
{
    QNetworkReply &reply = *Request.Reply;
    // Further signals of this reply, such as the finished that abort() causes, must not bring the
    // request here twice.
    reply.disconnect(this);
    Request.Timer->stop();
    TLinkCheckResult result;
    result.Index = Request.Index;
    QVariant statusValue = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (Request.TimedOut)
    {
        result.State = TLinkState::Unreachable;
        result.Detail = "no answer within " + std::to_string(TimeoutMs / 1000) + " s";
    }
    else if (!statusValue.isValid())
    {
        // No status means no HTTP answer came, a refused connection for example. An error status
        // such as 404 also sets the reply's error, but is judged by its number below.
        result.State = TLinkState::Unreachable;
        result.Detail = reply.errorString().toStdString();
    }
    else
    {
        int status = statusValue.toInt();
        // Only a refused HEAD is asked again; a 405 or 501 to GET falls through and counts as
        // broken, so there is one retry at most.
        if (!Request.Get && (status == 405 || status == 501))
        {
            reply.abort();
            reply.deleteLater();
            // The slot stays taken: the same request goes on with a new reply and timer, and is
            // reported later.
            Send(Request, true);
            return;
        }
        result.Status = status;
        result.Detail = StatusText(reply, status);
        std::string original = FTargets[Request.Index].Address;
        std::string final = reply.url().toString().toStdString();
        if (status >= 200 && status < 300)
            result.State = Request.Redirected && final != original ? TLinkState::Moved : TLinkState::Fine;
        else if (status >= 300 && status < 400)
        {
            // A redirect that was not followed (to a less safe address, or one too many).
            result.State = TLinkState::Moved;
            final = reply.header(QNetworkRequest::LocationHeader).toUrl().toString().toStdString();
        }
        else
            result.State = TLinkState::Broken;
        // A redirected link that ended in an error, 404 for example, gets its final address too.
        if (Request.Redirected || result.State == TLinkState::Moved)
        {
            result.FinalURL = final;
            result.Detail += " at " + final;
        }
    }
    reply.abort();
    reply.deleteLater();
    Finish(Request, std::move(result));
}

void TLinkChecker::Finish(TRequest &Request, TLinkCheckResult Result)
{
    auto found =
        std::find_if(FActive.begin(), FActive.end(), [&](const auto &Active) { return Active.get() == &Request; });
    // Takes the request out of the list before Report, since a callback that cancels clears
    // FActive, and keeps it alive until the method returns.
    std::unique_ptr<TRequest> done = std::move(*found);
    FActive.erase(found);
    if (--FActivePerHost[done->Host] == 0)
        FActivePerHost.erase(done->Host);
    done->Timer->deleteLater();
    Report(std::move(Result));
    Dispatch();
}
