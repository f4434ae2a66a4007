ardour {
	["type"]    = "dsp",
	name        = "Brisomel Test Meter",
	category    = "Utility",
	license     = "MIT",
	author      = "Brisomel tests",
	description = [[Passes its channels through and adds up each channel's energy in its shared memory for a session script to read.]]
}

-- Shared memory (4-byte cells): cell 0 is a request flag (a session script
-- sets 1 to restart the sums, 2 to have them held; the meter answers a hold
-- with 3 and adds nothing more until the next restart), cell 1 the frames
-- summed, cells 16.. the sums of squares per channel (as floats, summed per
-- block in double).  Reading only held sums keeps the frame count and the
-- sums of one moment: read while running, a block can land in between.
local CHANNELS = 4
local HEADER = 16

function dsp_ioconfig ()
	return { { audio_in = CHANNELS, audio_out = CHANNELS } }
end

function dsp_init (rate)
	self:shmem():allocate (HEADER + CHANNELS)
	self:shmem():clear ()
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ()
	local sums = shm:to_float (HEADER):array ()
	if shm:atomic_get_int (0) == 1 then
		for c = 1, CHANNELS do sums[c] = 0 end
		shm:atomic_set_int (1, 0)
		shm:atomic_set_int (0, 0)
	end
	local state = shm:atomic_get_int (0)
	if state == 2 then shm:atomic_set_int (0, 3) end
	local summing = state == 0
	for c = 1, CHANNELS do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
		if summing then
			local a = outs[c]:array ()
			local s = 0
			for i = 1, n_samples do s = s + a[i] * a[i] end
			sums[c] = sums[c] + s
		end
	end
	if summing then shm:atomic_set_int (1, shm:atomic_get_int (1) + n_samples) end
end
