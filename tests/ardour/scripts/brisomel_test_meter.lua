ardour {
	["type"]    = "dsp",
	name        = "Brisomel Test Meter",
	category    = "Utility",
	license     = "MIT",
	author      = "Brisomel tests",
	description = [[Passes its channels through and adds up each channel's energy in its shared memory for a session script to read.]]
}

-- Shared memory (4-byte cells): cell 0 is a request flag (a session script
-- sets 1 to restart the sums), cell 1 the frames summed, cells 16.. the sums
-- of squares per channel (as floats, summed per block in double).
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
	for c = 1, CHANNELS do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
		local a = outs[c]:array ()
		local s = 0
		for i = 1, n_samples do s = s + a[i] * a[i] end
		sums[c] = sums[c] + s
	end
	shm:atomic_set_int (1, shm:atomic_get_int (1) + n_samples)
end
