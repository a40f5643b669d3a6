/*
 * Fills a PortScan with the system's functions, in the struct's member order.
 */
#include "app/PortScan.h"

#include "link/PortMap.h"

namespace tavio {

PortScan SystemPortScan() {
  return PortScan{&ProbeComPort, &DeviceForComPort, &SystemPortAdapters, &ProbeComPorts};
}

}  // namespace tavio
