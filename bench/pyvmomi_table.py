#!/usr/bin/python3
"""The VM table as an administrator would script it with pyVmomi, for comparison.

usage: pyvmomi_table.py per-vm|batched HOST:PORT USER PASSWORD   (CA from SSL_CERT_FILE)

per-vm reads each property VM by VM (one round trip per property); batched reads all VMs
with one paged property query. Both print the same rows as vcsm's table.
"""
import os
import ssl
import sys

from pyVim.connect import Connect, Disconnect
from pyVmomi import vim, vmodl


def row(name, state, ips, guest_os):
    print(f"  {name:<20}  {state:<15}  {', '.join(ips) or 'N/A':<20}  {guest_os[:20]}")


def addresses(guest):
    if guest is None:
        return []
    if guest.ipAddress:
        return [guest.ipAddress]
    return [ip for nic in (guest.net or []) for ip in (nic.ipAddress or [])]


def per_vm(content):
    view = content.viewManager.CreateContainerView(content.rootFolder, [vim.VirtualMachine], True)
    for vm in view.view:
        guest = vm.guest
        row(vm.name, str(vm.runtime.powerState), addresses(guest),
            vm.config.guestFullName if vm.config else "Unknown")
    view.Destroy()


def batched(content):
    view = content.viewManager.CreateContainerView(content.rootFolder, [vim.VirtualMachine], True)
    paths = ["name", "runtime.powerState", "guest.ipAddress", "guest.net", "guest.toolsStatus",
             "config.guestFullName"]
    spec = vmodl.query.PropertyCollector.FilterSpec(
        objectSet=[vmodl.query.PropertyCollector.ObjectSpec(
            obj=view, skip=True,
            selectSet=[vmodl.query.PropertyCollector.TraversalSpec(
                name="view", type=vim.view.ContainerView, path="view", skip=False)])],
        propSet=[vmodl.query.PropertyCollector.PropertySpec(type=vim.VirtualMachine, pathSet=paths)])
    collector = content.propertyCollector
    result = collector.RetrievePropertiesEx([spec], vmodl.query.PropertyCollector.RetrieveOptions(maxObjects=1000))
    while result:
        for obj in result.objects:
            props = {p.name: p.val for p in obj.propSet}
            ips = [props["guest.ipAddress"]] if props.get("guest.ipAddress") else [
                ip for nic in props.get("guest.net", []) for ip in (nic.ipAddress or [])]
            row(props.get("name", ""), str(props.get("runtime.powerState", "Unknown")), ips,
                props.get("config.guestFullName", "Unknown"))
        result = collector.ContinueRetrievePropertiesEx(result.token) if result.token else None
    view.Destroy()


def main():
    mode, address, user, password = sys.argv[1:5]
    host, port = address.rsplit(":", 1)
    context = ssl.create_default_context(cafile=os.environ.get("SSL_CERT_FILE"))
    # The API version is named rather than discovered: the simulator serves no
    # vimServiceVersions.xml, and naming it saves pyVmomi a request.
    si = Connect(host=host, port=int(port), user=user, pwd=password, version="vim.version.version11",
                 sslContext=context)
    try:
        {"per-vm": per_vm, "batched": batched}[mode](si.RetrieveContent())
    finally:
        Disconnect(si)


if __name__ == "__main__":
    main()
