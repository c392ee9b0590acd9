[TFTP]
title_key="firewall:firewall_service_opt_tftp"
title="TFTP"
desc_key="firewall:firewall_service_desc_tftp"
desc="TFTP"
port_forward="yes"
dst.ports="69/udp"
