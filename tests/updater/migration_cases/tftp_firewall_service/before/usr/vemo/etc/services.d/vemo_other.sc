[OTHER]
title="o"
