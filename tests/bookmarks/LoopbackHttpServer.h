// A small HTTP/1.1 server on the loopback interface, in a thread of its own, for the link-check tests and
// benchmark. Paths: /ok (200), /moved (301 to /ok), /missing (404), /nohead (405 to HEAD, 200 to GET),
// /silent (never answers), /slow/MS (200 after MS milliseconds). It counts what it was asked.
#pragma once

#include <algorithm>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

// Answers requests in a thread with its own event loop, so a test can block or turn its own loop
// meanwhile. The constructor starts the thread and waits for the port number. In the thread, Read
// cuts complete requests out of each socket's buffer, Opened counts them, and Answer picks a reply
// that Send writes and counts as closed. The log and the counters are shared with the test's
// thread under FMutex, while sockets and buffers stay in the server's thread. The destructor ends
// the loop and waits for the thread.
class TLoopbackHttpServer
{
public:
    TLoopbackHttpServer()
    {
        std::promise<quint16> port;
        std::future<quint16> ready = port.get_future();
        FThread = QThread::create([this, &port] { Serve(port); });
        FThread->start();
        // Blocks until Serve has set the port, so Url and Port are usable as soon as the object
        // exists, and the local promise is filled before it goes.
        FPort = ready.get();
    }

    ~TLoopbackHttpServer()
    {
        FThread->quit();
        // Serve uses this object's members, so they must outlive it: the wait comes before
        // anything is destroyed.
        FThread->wait();
        delete FThread;
    }

    quint16 Port() const
    {
        return FPort;
    }

    // An address of the server on the loopback host Host (127.0.0.1, 127.0.0.2 ... all reach it).
    std::string Url(const std::string &Path, const std::string &Host = "127.0.0.1") const
    {
        return "http://" + Host + ":" + std::to_string(FPort) + Path;
    }

    // Requests as "METHOD /path", in the order they came.
    std::vector<std::string> Requests() const
    {
        // Hands out a copy made under the lock, because the server's thread may append at any
        // moment.
        std::lock_guard<std::mutex> lock(FMutex);
        return FRequests;
    }

    // The most requests that were open at once, in all and towards one host name.
    int MostOpen() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FMostOpen;
    }

    int MostOpenPerHost() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FMostOpenPerHost;
    }

private:
    void Serve(std::promise<quint16> &Port)
    {
        QTcpServer server;
        server.listen(QHostAddress::AnyIPv4, 0);
        QObject::connect(&server,
                         &QTcpServer::newConnection,
                         &server,
                         [this, &server]
                         {
                             // One signal may stand for several waiting connections, so all of
                             // them are taken.
                             while (QTcpSocket *socket = server.nextPendingConnection())
                             {
                                 QObject::connect(
                                     socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
                                 QObject::connect(socket,
                                                  &QTcpSocket::disconnected,
                                                  socket,
                                                  [this, socket]
                                                  {
                                                      // A later socket may get the same address in memory
                                                      // and must not find old bytes under it.
                                                      FBuffers.erase(socket);
                                                      // The socket is still sending this signal, so it is
                                                      // deleted later, from the event loop.
                                                      socket->deleteLater();
                                                  });
                             }
                         });
        // Set after listen and connect, so the port is known only once connections can be taken.
        Port.set_value(server.serverPort());
        QEventLoop loop; // ended by the thread's quit
        loop.exec();
    }

    void Read(QTcpSocket *Socket)
    {
        QByteArray &buffer = FBuffers[Socket];
        buffer += Socket->readAll();
        qsizetype end;
        // TCP may deliver half a request or two together: the loop handles each complete head and
        // leaves the rest in the buffer for the next readyRead.
        while ((end = buffer.indexOf("\r\n\r\n")) >= 0)
        {
            QByteArray head = buffer.left(end);
            buffer.remove(0, end + 4);
            // "HEAD /ok HTTP/1.1" gives the method and the path; value() returns an empty word if
            // one is missing.
            QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
            std::string method = words.value(0).toStdString(), path = words.value(1).toStdString();
            std::string host;
            for (const QByteArray &line : head.split('\n'))
                if (line.toLower().startsWith("host:"))
                    host = line.mid(5).trimmed().toStdString();
            // Counted before the answer, so that Send's decrement always has its increment.
            Opened(method + " " + path, host);
            Answer(Socket, method, path.substr(0, path.find('?')), host);
        }
    }

    void Answer(QTcpSocket *Socket, const std::string &Method, const std::string &Path, const std::string &Host)
    {
        // Send is not reached, so such a request stays in the open count for good.
        if (Path == "/silent")
            return; // held open, never answered
        if (Path.rfind("/slow/", 0) == 0)
        {
            // "/slow/50" leaves "50" after the six characters of the prefix. With the socket as
            // context, the timer's call is dropped if the socket is deleted first.
            QTimer::singleShot(std::stoi(Path.substr(6)),
                               Socket,
                               [this, Socket, Method, Host] { Send(Socket, Method, Host, "200 OK", ""); });
            return;
        }
        if (Path == "/ok")
            Send(Socket, Method, Host, "200 OK", "");
        else if (Path == "/moved")
            Send(Socket, Method, Host, "301 Moved Permanently", "Location: /ok\r\n");
        else if (Path == "/nohead" && Method == "HEAD")
            Send(Socket, Method, Host, "405 Method Not Allowed", "Allow: GET\r\n");
        else if (Path == "/nohead")
            Send(Socket, Method, Host, "200 OK", "");
        else
            Send(Socket, Method, Host, "404 Not Found", "");
    }

    void Send(
        QTcpSocket *Socket, const std::string &Method, const std::string &Host, const char *Status, const char *Headers)
    {
        // Content-Length states the body's size even for HEAD, where the body itself is left out.
        const std::string body = "<html><body>" + std::string(Status) + "</body></html>";
        std::string answer = "HTTP/1.1 " + std::string(Status) + "\r\n" + Headers
                             + "Content-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        if (Method != "HEAD")
            answer += body;
        Socket->write(answer.data(), static_cast<qint64>(answer.size()));
        std::lock_guard<std::mutex> lock(FMutex);
        --FOpen;
        --FOpenPerHost[Host];
    }

    void Opened(const std::string &Request, const std::string &Host)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FRequests.push_back(Request);
        // Raises the count first and then compares: with five open, a sixth request makes the
        // maximum at least 6.
        FMostOpen = std::max(FMostOpen, ++FOpen);
        FMostOpenPerHost = std::max(FMostOpenPerHost, ++FOpenPerHost[Host]);
    }

    QThread *FThread = nullptr;
    quint16 FPort = 0;
    std::map<QTcpSocket *, QByteArray> FBuffers; // only touched in the server's thread
    // Mutable so that the const getters can lock it.
    mutable std::mutex FMutex;
    std::vector<std::string> FRequests;
    int FOpen = 0, FMostOpen = 0, FMostOpenPerHost = 0;
    std::map<std::string, int> FOpenPerHost;
};
