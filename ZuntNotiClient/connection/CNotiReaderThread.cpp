/*
 * Owns the Win32 thread that cuts packets out of the source with CPacketReader and hands each to
 * the poster until the manual-reset stop event is set. Start sets m_running, and the thread itself
 * clears it as Run returns.
 */
#include <ZuntNotiClient/connection/CNotiReaderThread.h>

#include <ZuntNotiClient/connection/CPacketReader.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>

using namespace win;

CNotiReaderThread::CNotiReaderThread(IPacketSource& source, PacketPoster poster)
    : m_source(source), m_poster(std::move(poster)), m_stopEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr))
{
}

CNotiReaderThread::~CNotiReaderThread()
{
    Stop();
    CloseHandle(m_stopEvent);
}

BOOL CNotiReaderThread::Start()
{
    // Stop clears m_thread, so a handle here belongs to a thread that is running or whose Run has
    // already returned.
    if (m_thread) {
        if (m_running)
            return TRUE;
        // The last reader ended on its own (its wait failed): join it, and read on with a new one.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    ResetEvent(m_stopEvent);
    // Set before the thread exists so that IsRunning is true as soon as Start succeeds.
    m_running = true;
    m_thread = CreateThread(nullptr, 0, &CNotiReaderThread::ThreadProc, this, 0, nullptr);
    if (!m_thread) {
        m_running = false;
        return FALSE;
    }
    return TRUE;
}

void CNotiReaderThread::Stop()
{
    if (!m_thread)
        return;
    SetEvent(m_stopEvent);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
}

DWORD CNotiReaderThread::ThreadProc(LPVOID parameter)
{
    static_cast<CNotiReaderThread*>(parameter)->Run();
    return 0;
}

void CNotiReaderThread::Run()
{
    CPacketReader reader(&m_source);
    for (;;) {
        CPacketReader::Result result = reader.ReadPacket(m_stopEvent);
        if (result.outcome == CPacketReader::Outcome::Stopped)
            break;
        // A Nothing outcome carries no packet, and the loop reads on.
        if (result.packet)
            m_poster(std::move(result.packet));
    }
    m_running = false;
}
