/* The built-in services' data places: the service table and the links
 * /var/services/<name> (vemo_service_link.h), and the choice of a volume for
 * a service's data, placing, moving and removing it (vemo_service_data.h). */
#ifndef VEMO_SERVICE_SHARE_H
#define VEMO_SERVICE_SHARE_H

#include "vemo_service_data.h"
#include "vemo_service_link.h"

#endif
