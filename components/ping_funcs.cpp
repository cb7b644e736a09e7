/*
 * Sends one ICMP echo request through the platform's ICMP interface, names the reply's status
 * code, and turns both into a yes/no reachability answer. PingHost checks the address before it
 * opens an echo handle, so a bad address never opens one, and EchoHandle closes an opened handle
 * whether PingHost returns or throws. ServerReachable turns both of PingHost's exceptions into a
 * notice to the user, and judges success by comparing IcmpStatusName's result with the success
 * name.
 */
#include "components/ping_funcs.h"

#include "core/Errors.h"
#include "core/IPv4Address.h"
#include "core/UserDialogs.h"

#include <exception>

namespace {

// Holds an echo handle and closes it however the request ends.
class EchoHandle final {
public:
    // A failed open is not thrown here: it leaves InvalidHandle, which PingHost checks right after
    // construction.
    explicit EchoHandle(platform::IIcmp& icmp)
        : m_icmp(icmp)
        , m_handle(icmp.CreateHandle())
    {
    }
    ~EchoHandle()
    {
        // Only a handle that was really opened is closed.
        if (m_handle != platform::IIcmp::InvalidHandle)
            m_icmp.CloseHandle(m_handle);
    }
    // A copy would close the same handle a second time.
    EchoHandle(const EchoHandle&) = delete;
    EchoHandle& operator=(const EchoHandle&) = delete;

    platform::IIcmp::Handle Get() const { return m_handle; }

private:
    platform::IIcmp& m_icmp;
    platform::IIcmp::Handle m_handle;
};

} // namespace

void PingHost(platform::IIcmp& icmp, const QString& address, const QString& data, platform::IcmpEchoReply& reply,
              std::uint32_t timeout)
{
    // Parsing comes before opening the handle, so an invalid address throws without touching the
    // ICMP interface.
    const auto parsed = ParseIPv4Address(address);
    if (!parsed)
        throw Exception(QStringLiteral("Function call inet_addr failed.  The IP address is probably invalid."));
    const EchoHandle handle(icmp);
    if (handle.Get() == platform::IIcmp::InvalidHandle)
        throw Exception(QStringLiteral("Function call IcmpCreateFile failed."));
    // The reply is written only after both checks passed; when either throws, the caller's reply
    // keeps what it held before.
    reply = icmp.SendEcho(handle.Get(), *parsed, data.toStdString(), timeout);
}

QString IcmpStatusName(std::uint32_t code)
{
    namespace s = platform::icmpstatus;
    switch (code) {
    case s::Success: return QStringLiteral("IP_SUCCESS");
    case s::BufTooSmall: return QStringLiteral("IP_BUF_TOO_SMALL");
    case s::DestNetUnreachable: return QStringLiteral("IP_DEST_NET_UNREACHABLE");
    case s::DestHostUnreachable: return QStringLiteral("IP_DEST_HOST_UNREACHABLE");
    case s::DestProtUnreachable: return QStringLiteral("IP_DEST_PROT_UNREACHABLE");
    case s::DestPortUnreachable: return QStringLiteral("IP_DEST_PORT_UNREACHABLE");
    case s::NoResources: return QStringLiteral("IP_NO_RESOURCES");
    case s::BadOption: return QStringLiteral("IP_BAD_OPTION");
    case s::HwError: return QStringLiteral("IP_HW_ERROR");
    case s::PacketTooBig: return QStringLiteral("IP_PACKET_TOO_BIG");
    case s::ReqTimedOut: return QStringLiteral("IP_REQ_TIMED_OUT");
    case s::BadReq: return QStringLiteral("IP_BAD_REQ");
    case s::BadRoute: return QStringLiteral("IP_BAD_ROUTE");
    case s::TtlExpiredTransit: return QStringLiteral("IP_TTL_EXPIRED_TRANSIT");
    case s::TtlExpiredReassem: return QStringLiteral("IP_TTL_EXPIRED_REASSEM");
    case s::ParamProblem: return QStringLiteral("IP_PARAM_PROBLEM");
    case s::SourceQuench: return QStringLiteral("IP_SOURCE_QUENCH");
    case s::OptionTooBig: return QStringLiteral("IP_OPTION_TOO_BIG");
    case s::BadDestination: return QStringLiteral("IP_BAD_DESTINATION");
    case s::AddrDeleted: return QStringLiteral("IP_ADDR_DELETED");
    case s::SpecMtuChange: return QStringLiteral("IP_SPEC_MTU_CHANGE");
    case s::MtuChange: return QStringLiteral("IP_MTU_CHANGE");
    case s::Unload: return QStringLiteral("IP_UNLOAD");
    case s::GeneralFailure: return QStringLiteral("IP_GENERAL_FAILURE");
    // Any code not listed here gives "<unknown>".
    default: return QStringLiteral("<unknown>");
    }
}

bool ServerReachable(platform::IIcmp& icmp, const QString& address)
{
    platform::IcmpEchoReply reply;
    // Exception derives from std::exception, so both failures of PingHost reach the notice here;
    // an exception of another type passes through to the caller.
    try {
        PingHost(icmp, address, QStringLiteral("Pulsim"), reply, ServerReachableTimeout);
    } catch (const std::exception&) {
        NotifyUser(QStringLiteral("Ocorreu um erro (Ping) ao tentar se comunicar com o servidor."));
        return false;
    }
    // Success is decided by name, so a timeout, any unreachable status and an unknown code all
    // count as not reachable.
    return IcmpStatusName(reply.Status) == QLatin1String("IP_SUCCESS");
}
